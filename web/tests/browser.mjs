// The playground in headless Chromium: the page loads with the first
// example compiled; a typed error is marked at its symbol and clears when
// mended; the code pane shows the dump; a program reads its input and
// writes its output; an endless loop is stopped; a share link gives the
// same source back; the page fits a phone's width and works offline; a
// 1,000-line compile stays under 20 ms. Screenshots go to --screenshots.
// Exits 77 (skipped) where chromium or the npm packages are missing.
//
//   node browser.mjs --site DIR --chromium PATH --screenshots DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { serve } from '../serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const skip = (why) => {
  console.log(`SKIPPED: ${why}`);
  process.exit(77);
};
if (!args.chromium || !fs.existsSync(args.chromium)) skip('chromium is not installed (scripts/install-web-deps.sh installs it)');
let puppeteer;
try {
  puppeteer = (await import('puppeteer-core')).default;
} catch {
  skip('puppeteer-core is missing (the wasm build runs npm ci in web/)');
}
if (!fs.existsSync(path.join(args.site, 'index.html'))) skip(`no site at ${args.site} (build the preset wasm)`);
fs.mkdirSync(args.screenshots, { recursive: true });

const server = await serve(args.site, 0);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await puppeteer.launch({
  executablePath: args.chromium,
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run'],
});

const results = [];
async function step(name, body) {
  const started = Date.now();
  try {
    await body();
    results.push(true);
    console.log(`ok   ${name} (${Date.now() - started} ms)`);
  } catch (e) {
    results.push(false);
    console.log(`FAIL ${name}: ${e.message}`);
  }
}
const check = (cond, what) => {
  if (!cond) throw new Error(what);
};
const shot = (page, name) => page.screenshot({ path: path.join(args.screenshots, name) });

async function open(address = url, viewport = { width: 1280, height: 800 }) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log(`  page error: ${e.message}`));
  await page.setViewport(viewport);
  await page.goto(address);
  await page.waitForSelector('body[data-ready="yes"]', { timeout: 15000 });
  return page;
}
const consoleText = (page) => page.$eval('#console', (e) => e.textContent);
const waitConsole = (page, text) =>
  page.waitForFunction((t) => document.getElementById('console').textContent.includes(t), { timeout: 5000 }, text);
// Replaces the editor's text the way a paste would.
const setDoc = (page, text) =>
  page.evaluate((t) => {
    const v = window.playground.view;
    v.dispatch({ changes: { from: 0, to: v.state.doc.length, insert: t } });
  }, text);
const docText = (page) => page.evaluate(() => window.playground.view.state.doc.toString());

const page = await open();

await step('loads with the first example compiled, console summary and dump shown', async () => {
  const examples = JSON.parse(fs.readFileSync(path.join(args.site, 'examples.json'), 'utf8'));
  const first = examples[0].name;
  check((await page.$eval('#examples', (e) => e.selectedOptions[0].textContent)) === first, 'first example not chosen');
  check((await docText(page)) === examples[0].text, 'editor does not hold the first example');
  const text = await consoleText(page);
  check(text.startsWith('Kestrin cross compiler V1.0\n'), `console: ${text}`);
  check(text.includes(`No errors in ${first}`), `no summary line in: ${text}`);
  const rows = await page.$$eval('#dump .code', (r) => r.length);
  check(rows > 10, `dump shows ${rows} instructions`);
  await shot(page, '01-loaded.png');
  // The examples with errors are there as well, compiled under their names.
  const shown = examples.findIndex((e) => e.label.startsWith('errors/'));
  check(shown > 0, 'no example with errors');
  await page.select('#examples', String(shown));
  await waitConsole(page, `Compiler errors in ${examples[shown].name} see`);
  await page.waitForSelector('.cm-lintRange-error', { timeout: 5000 });
});

await step('a typed error is marked at its symbol, and clears when mended', async () => {
  await page.$eval('#name', (e) => (e.value = 'TYPED.PAS'));
  await page.click('.cm-content');
  await page.keyboard.down('Control');
  await page.keyboard.press('a');
  await page.keyboard.up('Control');
  await page.keyboard.press('Backspace');
  // Typed as a person would; CodeMirror may indent new lines by itself,
  // so the expected place is looked up in the text it ended with.
  for (const line of ['PROGRAM TYPED;', 'VAR I: INTEGER;', 'BEGIN', 'I := 1 + KOUNT;', 'WRITELN(I)', 'END.']) {
    await page.keyboard.type(line);
    await page.keyboard.press('Enter');
  }
  await page.waitForSelector('.cm-lintRange-error', { timeout: 5000 });
  const marks = await page.$$eval('.cm-lintRange-error', (m) => m.map((e) => e.textContent));
  check(marks.length === 1 && marks[0] === 'KOUNT', `marked: ${JSON.stringify(marks)}`);
  const doc = await docText(page);
  const line = doc.split('\n').findIndex((l) => l.includes('KOUNT')) + 1;
  const marked = await page.evaluate(() => {
    const v = window.playground.view;
    const el = document.querySelector('.cm-lintRange-error');
    return v.state.doc.lineAt(v.posAtDOM(el)).number;
  });
  check(marked === line, `mark on line ${marked}, KOUNT on line ${line}`);
  await waitConsole(page, 'Compiler errors in TYPED.PAS see TYPED.err');
  const diagnostic = await page.evaluate(() => window.playground.last.result.diagnostics[0]);
  check(diagnostic.number === 104 && diagnostic.line === line, `diagnostic: ${JSON.stringify(diagnostic)}`);
  await page.hover('.cm-lintRange-error');
  await page.waitForSelector('.cm-tooltip-lint', { timeout: 3000 });
  const tip = await page.$eval('.cm-tooltip-lint', (e) => e.textContent);
  check(tip.includes("'KOUNT' is not declared"), `tooltip: ${tip}`);
  await shot(page, '02-error.png');

  // Mend it: select the name and type a number over it.
  await page.evaluate(() => {
    const v = window.playground.view;
    const at = v.state.doc.toString().indexOf('KOUNT');
    v.dispatch({ selection: { anchor: at, head: at + 5 } });
    v.focus();
  });
  await page.keyboard.type('2');
  await waitConsole(page, 'No errors in TYPED.PAS');
  await page.waitForFunction(() => !document.querySelector('.cm-lintRange-error'), { timeout: 5000 });
  // Lower case gets the note that sources are upper case.
  await page.keyboard.type(' + j');
  await page.waitForSelector('.cm-lintRange-error', { timeout: 5000 });
  const lower = await page.evaluate(() => window.playground.last.result.diagnostics);
  check(lower.some((d) => d.number === 399 && /upper case/.test(d.note || '')), `diagnostics: ${JSON.stringify(lower)}`);
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Backspace');
  await waitConsole(page, 'No errors in TYPED.PAS');
  await page.waitForFunction(() => !document.querySelector('.cm-lintRange-error'), { timeout: 5000 });
  await shot(page, '03-mended.png');
});

await step('the code pane shows the dump of the compiled program', async () => {
  const rows = await page.$$eval('#dump .block > div', (r) => r.map((e) => e.textContent));
  check(rows[0].startsWith('Object file TYPED.obp: 1 routine'), `first line: ${rows[0]}`);
  check(rows.some((r) => /^\s+\d+\s.*CSP WRITEINT/.test(r)), 'no WRITEINT call in the dump');
  check(rows.some((r) => /^\s+\d+\s.*LDCI 3/.test(r) || /LDCI 1/.test(r)), 'no constant loaded in the dump');
});

await step('source lines stand above their code, and hovering links them both ways', async () => {
  await setDoc(page, ['PROGRAM LINKS;', 'VAR I: INTEGER;', 'PROCEDURE P;', 'BEGIN', '  I := I + 1', 'END;', 'BEGIN', '  I := 7;', '  P;', '  WRITELN(I)', 'END.'].join('\n'));
  await waitConsole(page, 'No errors in');
  await page.waitForFunction(() => document.querySelector('#dump .source[data-line="8"]'));
  const sources = await page.$$eval('#dump .source', (r) => r.map((e) => e.textContent.trim()));
  check(sources[0] === '3  PROCEDURE P;' && sources.includes('8    I := 7;'), `source lines: ${JSON.stringify(sources)}`);
  // From the code to the source: the instructions of line 8 light it up.
  await page.hover('#dump .code[data-line="8"]');
  const lit = await page.$$eval('.cm-linked', (l) => l.map((e) => e.textContent));
  check(lit.length === 1 && lit[0] === '  I := 7;', `lit in the editor: ${JSON.stringify(lit)}`);
  // From the source to the code: line 10 lights up its call of WRITELN.
  const box = await page.evaluate(() => {
    const v = window.playground.view;
    const r = v.coordsAtPos(v.state.doc.line(10).from + 4);
    return { x: r.left + 1, y: (r.top + r.bottom) / 2 };
  });
  await page.mouse.move(box.x, box.y);
  const linked = await page.$$eval('#dump .linked', (r) => r.map((e) => [e.dataset.line, e.textContent]));
  check(linked.length > 1 && linked.every(([l]) => l === '10'), `linked rows: ${JSON.stringify(linked)}`);
  check(linked.some(([, t]) => t.includes('CSP WRITELN')), 'WRITELN not among the linked rows');
  const inSight = await page.$eval('#dump .linked', (el) => {
    const pane = document.getElementById('dump').getBoundingClientRect();
    const row = el.getBoundingClientRect();
    return row.top >= pane.top && row.bottom <= pane.bottom;
  });
  check(inSight, 'the linked rows are not scrolled into sight');
  await shot(page, '04-linked.png');
});

await step('the listing and the object file are shown as the compiler writes them', async () => {
  await page.$eval('#name', (e) => (e.value = 'FILES.PAS'));
  await setDoc(page, 'PROGRAM FILES;\nVAR I: INTEGER;\nBEGIN\n  I := 32770 + J\nEND.\n');
  await waitConsole(page, 'Compiler errors in FILES.PAS see FILES.err');
  await page.click('#tab-listing');
  check((await page.$eval('#tab-listing', (e) => e.textContent)) === 'FILES.err', 'the listing tab is not named FILES.err');
  const shown = await page.$eval('#listing', (e) => (e.hidden ? null : e.textContent));
  const written = await page.evaluate(() => window.playground.last.result.listing);
  check(shown === written && shown.includes('****') && shown.endsWith('Compiler errors in FILES.PAS\n'), `listing: ${JSON.stringify(shown)}`);
  await page.click('#tab-object');
  const object = await page.$eval('#object', (e) => (e.hidden ? null : e.textContent));
  check(object && /^P4/.test(object) && (await page.$eval('#dump', (e) => e.hidden)), `object: ${JSON.stringify(object && object.slice(0, 40))}`);
  await shot(page, '05-listing.png');
  await page.click('#tab-dump');
  check(!(await page.$eval('#dump', (e) => e.hidden)), 'the dump is not shown again');
});

async function runProgram(p, source, input, steps) {
  await setDoc(p, source);
  await p.$eval('#input', (e) => (e.value = ''));
  await p.type('#input', input);
  await p.$eval('#steps', (e, s) => (e.value = s), String(steps));
  await p.click('#run');
}
const runStatus = (p) => p.$eval('#run-status', (e) => e.textContent);

await step('a program reads its input and writes its output', async () => {
  const source = [
    'PROGRAM SUM;',
    'VAR N, K, I, S: INTEGER;',
    'BEGIN',
    '  READ(N); S := 0;',
    '  FOR K := 1 TO N DO BEGIN READ(I); S := S + I END;',
    "  WRITELN('SUM', S:5)",
    'END.',
  ].join('\n');
  await runProgram(page, source, '3\n10 20 30\n', 100000);
  await page.waitForFunction(() => document.getElementById('run-status').textContent.startsWith('Finished'), { timeout: 5000 });
  const out = await page.$eval('#output', (e) => e.textContent);
  check(out === 'SUM   60\n', `output: ${JSON.stringify(out)}`);
  await shot(page, '06-run.png');
});

await step('a runtime error is reported with the routine and the chain of calls', async () => {
  const source = ['PROGRAM FAIL;', 'VAR I: INTEGER;', 'PROCEDURE P(N: INTEGER);', 'BEGIN I := 10 DIV N END;', 'BEGIN P(0) END.'].join('\n');
  await runProgram(page, source, '', 100000);
  await page.waitForFunction(() => document.getElementById('run-status').textContent.startsWith('Runtime error'), { timeout: 5000 });
  const status = await runStatus(page);
  check(/^Runtime error at \d+ in P \(line 4\): division by zero; called from FAIL at \d+ \(line 5\) /.test(status), `status: ${status}`);
  const marked = await page.$$eval('.cm-run-error', (l) => l.map((e) => e.textContent));
  check(marked.length === 1 && marked[0] === 'BEGIN I := 10 DIV N END;', `marked: ${JSON.stringify(marked)}`);
});

await step('an endless loop ends at the step limit, or when stopped', async () => {
  const source = "PROGRAM LOOP;\nVAR I: INTEGER;\nBEGIN\n  I := 0;\n  WHILE TRUE DO BEGIN I := I MOD 1000 + 1; IF I = 1 THEN WRITELN('TICK') END\nEND.";
  await runProgram(page, source, '', 1000);
  await page.waitForFunction(() => document.getElementById('run-status').textContent.includes('step limit'), { timeout: 5000 });
  await runProgram(page, source, '', 1e15);
  await new Promise((r) => setTimeout(r, 700));
  check((await runStatus(page)).startsWith('Running'), `status while running: ${await runStatus(page)}`);
  check(await page.$eval('#run', (e) => e.disabled), 'Run not disabled while running');
  // The output comes while the program runs, and the page goes on
  // compiling what is typed.
  const ticks = await page.$eval('#output', (e) => e.textContent);
  check(ticks.startsWith('TICK\nTICK\n'), `output while running: ${JSON.stringify(ticks.slice(0, 20))}`);
  await page.$eval('#name', (e) => (e.value = 'BUSY.PAS'));
  await setDoc(page, 'PROGRAM BUSY;\nBEGIN END.');
  await waitConsole(page, 'No errors in BUSY.PAS');
  await shot(page, '07-running.png');
  await page.click('#stop');
  check((await runStatus(page)) === 'Stopped.', `status after stop: ${await runStatus(page)}`);
  // The page goes on: a run after the stop works.
  await runProgram(page, "PROGRAM AFTER;\nBEGIN WRITELN('AGAIN') END.", '', 1000);
  await page.waitForFunction(() => document.getElementById('run-status').textContent.startsWith('Finished'), { timeout: 5000 });
  check((await page.$eval('#output', (e) => e.textContent)) === 'AGAIN\n', 'no output after the stop');
});

await step('a share link gives the same name and source back', async () => {
  const source = "PROGRAM SHARED;\n{ Grüße, \"quotes\" & #hash }\nBEGIN WRITELN('IT''S 100%') END.\n";
  await setDoc(page, source);
  await page.$eval('#name', (e) => (e.value = 'SHARED.PAS'));
  await page.click('#share');
  await page.waitForFunction(() => !document.getElementById('share-link').hidden);
  const link = await page.$eval('#share-link', (e) => e.value);
  check(link.startsWith(url + '#'), `link: ${link}`);
  const other = await open(link);
  check((await docText(other)) === source, 'the shared source differs');
  check((await other.$eval('#name', (e) => e.value)) === 'SHARED.PAS', 'the shared name differs');
  await waitConsole(other, 'No errors in SHARED.PAS');
  await shot(other, '08-shared.png');
  await other.close();
});

await step('a 1,000-line program compiles in under 20 ms', async () => {
  const program = execFileSync('python3', [path.join(here, '../../bench/genprog.py'), '1000']).toString();
  const t = await page.evaluate((text) => {
    const times = { compile: [], dump: [] };
    for (let i = 0; i < 10; i++) {
      let s = performance.now();
      window.playground.kestrin.compile('BENCH.PAS', text);
      times.compile.push(performance.now() - s);
      s = performance.now();
      window.playground.kestrin.dump('BENCH.PAS');
      times.dump.push(performance.now() - s);
    }
    const median = (a) => a.sort((x, y) => x - y)[a.length >> 1];
    return { compile: median(times.compile), dump: median(times.dump) };
  }, program);
  console.log(`  1,000 lines: compile ${t.compile.toFixed(2)} ms, dump ${t.dump.toFixed(2)} ms (medians of 10)`);
  check(t.compile < 20, `compile took ${t.compile} ms`);
});

await step('the page fits a phone-sized screen', async () => {
  const phone = await open(url, { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
  const width = await phone.evaluate(() => document.documentElement.scrollWidth);
  check(width <= 390, `the page is ${width} px wide`);
  const box = await phone.$eval('#editor', (e) => e.getBoundingClientRect().toJSON());
  check(box.width > 300 && box.height > 200, `editor ${box.width}x${box.height}`);
  await shot(phone, '09-phone.png');
  await phone.close();
});

await step('the page opens and compiles offline once loaded', async () => {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload();
  await page.waitForSelector('body[data-ready="yes"]');
  await page.setOfflineMode(true);
  await page.reload();
  await page.waitForSelector('body[data-ready="yes"]', { timeout: 10000 });
  await setDoc(page, 'PROGRAM OFF;\nBEGIN WRITELN(1) END.');
  await waitConsole(page, 'No errors in');
  await page.setOfflineMode(false);
});

await step('a source nested too deeply for the engine gets the nesting guard, and the page compiles on', async () => {
  const cases = {
    parentheses: (n) => `PROGRAM N;\nVAR I: INTEGER;\nBEGIN I := ${'-('.repeat(n)}1${')'.repeat(n)} END.\n`,
    indexes: (n) => `PROGRAM N;\nVAR A: ARRAY [1..2] OF INTEGER;\nBEGIN A[1] := ${'A['.repeat(n)}1${']'.repeat(n)} END.\n`,
    statements: (n) => `PROGRAM N;\nVAR B: BOOLEAN;\nBEGIN ${'IF B THEN BEGIN '.repeat(n)}B := TRUE${' END'.repeat(n)} END.\n`,
    types: (n) => `PROGRAM N;\nTYPE T = ${'ARRAY [1..2] OF '.repeat(n)}INTEGER;\nBEGIN END.\n`,
  };
  const consoles = await page.evaluate((sources) => sources.map((s) => {
    try {
      return window.playground.kestrin.compile('N.PAS', s).console;
    } catch (e) {
      return `threw ${e.message}`;
    }
  }), Object.values(cases).map((make) => make(6000)));
  consoles.forEach((c, i) =>
    check(c.includes('the program is nested more than 4000 levels deep'), `${Object.keys(cases)[i]}: ${c}`));
  await setDoc(page, 'PROGRAM AFTER;\nBEGIN END.');
  await waitConsole(page, 'No errors in');
});

await step('size and load time of the page', async () => {
  let raw = 0;
  let zipped = 0;
  for (const f of fs.readdirSync(args.site)) {
    const data = fs.readFileSync(path.join(args.site, f));
    raw += data.length;
    zipped += gzipSync(data).length;
  }
  const fresh = await browser.createBrowserContext();
  const p = await fresh.newPage();
  const started = Date.now();
  await p.goto(url);
  await p.waitForSelector('body[data-ready="yes"]');
  const ms = Date.now() - started;
  console.log(`  site: ${(raw / 1024).toFixed(0)} KiB (${(zipped / 1024).toFixed(0)} KiB gzipped); first load to a compiled example: ${ms} ms`);
  await fresh.close();
});

await browser.close();
server.close();
const failed = results.filter((r) => !r).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
