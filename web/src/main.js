// The playground page: the editor, the compile on every pause in typing
// (diagnostics, console line and the code pane), hovering between source
// lines and their code, the run in a worker, the examples and the share
// link.
import {
  EditorView, Decoration, keymap, lineNumbers, highlightActiveLine, highlightActiveLineGutter,
  highlightSpecialChars, drawSelection, dropCursor,
} from '@codemirror/view';
import { EditorState, StateEffect, StateField } from '@codemirror/state';
import { syntaxHighlighting, defaultHighlightStyle, bracketMatching } from '@codemirror/language';
import { defaultKeymap, history as editHistory, historyKeymap, indentWithTab } from '@codemirror/commands';
import { searchKeymap, highlightSelectionMatches } from '@codemirror/search';
import { linter, lintGutter, lintKeymap, forceLinting } from '@codemirror/lint';
import { kestrinLanguage } from './language.js';
import { loadKestrin } from './kestrin.js';
import { encodeShare, decodeShare } from './share.js';

const $ = (id) => document.getElementById(id);
const OUTPUT_LIMIT = 1000000; // characters kept in the output pane
const COMPILE_DELAY = 250; // ms of quiet after typing before the compile

let kestrin = null;
let examples = [];
let last = null; // the latest compile: { name, source, result, ms, owners, dump }
let dumped = null; // the latest dump: { object, name, lines }

// ------------------------------------------------------------ compiling

// Compiles the editor's text; a compiler that fails (the engine's stack
// ran out on a deeply nested source) is loaded anew for the next compile.
function compile(source) {
  const name = $('name').value.trim() || 'PROGRAM.PAS';
  const started = performance.now();
  let result;
  try {
    result = kestrin.compile(name, source);
  } catch (e) {
    loadKestrin(self.KESTRINWASM).then((k) => (kestrin = k));
    result = { console: `The compiler stopped: ${e.message}\n`, errors: true, diagnostics: [], listing: '', object: '' };
  }
  const ms = performance.now() - started;
  const previous = last;
  last = { name, source, result, ms, owners: ownersOf(result) };
  showConsole();
  // The dump is made again only when the code has changed, and shown again
  // when it or the source lines placed in it have.
  if (!dumped || dumped.object !== result.object || dumped.name !== name)
    dumped = { object: result.object, name, lines: result.object ? kestrin.dump(name) : [] };
  last.dump = dumped.lines;
  if (!previous || previous.dump !== last.dump || previous.source !== source) showDump();
  return last;
}

// A line's column counted in bytes (as the compiler counts) as a position
// in the editor's text.
function positionOf(doc, lineNumber, byteColumn) {
  const line = doc.line(Math.min(Math.max(lineNumber, 1), doc.lines));
  const bytes = new TextEncoder().encode(line.text);
  const chars = new TextDecoder().decode(bytes.subarray(0, Math.max(byteColumn - 1, 0))).length;
  return line.from + Math.min(chars, line.length);
}

function diagnosticsOf(view, result) {
  const doc = view.state.doc;
  return result.diagnostics.map((d) => {
    const from = positionOf(doc, d.line, d.col);
    const line = doc.lineAt(from);
    let to = d.endcol ? positionOf(doc, d.line, d.endcol) : from + 1;
    to = Math.min(Math.max(to, from + 1), line.to); // at a line's end: a mark of no width
    const message = (d.text || `error ${d.number}`) + (d.note ? `\nNote: ${d.note}` : '');
    return { from, to, severity: 'error', source: `error ${d.number}`, message };
  });
}

function showConsole() {
  const r = last.result;
  $('console').textContent = r.console;
  $('timing').textContent = `compiled in ${last.ms.toFixed(1)} ms`;
  $('tab-listing').textContent = r.listingName || 'Listing';
  $('tab-object').textContent = r.objectName || 'Object file';
  $('listing').textContent = r.listing || '';
  $('object').textContent = r.object || '';
}

// The tabs of the code pane: the dump, the listing, the object file.
function showTab(chosen) {
  for (const tab of document.querySelectorAll('.tabs [role="tab"]')) {
    const on = tab === chosen;
    tab.setAttribute('aria-selected', String(on));
    $(tab.getAttribute('aria-controls')).hidden = !on;
  }
  $('dump-hint').hidden = chosen.id !== 'tab-dump';
}

// ------------------------------------------------------------ code pane

// The places of the source map by code address: each routine's heading at
// its first instruction, then each statement at its first. An instruction
// belongs to the last place at or before it.
function ownersOf(result) {
  const map = result.map || { routines: [], statements: [] };
  const places = [
    ...map.routines.map((r) => ({ address: r.start, line: r.line, heading: true })),
    ...map.statements.map((s) => ({ address: s.address, line: s.line, heading: false })),
  ];
  return places.sort((a, b) => a.address - b.address || b.heading - a.heading);
}

// The source line of the code at ADDRESS, 0 when the map has none.
function lineAt(owners, address) {
  let lo = 0;
  let hi = owners.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (owners[mid].address <= address) lo = mid + 1;
    else hi = mid;
  }
  return lo > 0 ? owners[lo - 1].line : 0;
}

// The dump as rows in blocks of BLOCKROWS; a block out of sight is not
// laid out (content-visibility), so a dump of tens of thousands of rows
// costs no more to show than the part on the screen.
const BLOCKROWS = 200;

function showDump() {
  const lines = last.dump;
  const statements = last.owners;
  const sourceLines = last.source.split(/\r\n|\r|\n/);
  const rows = [];
  let next = 0; // the next statement to place
  let owner = 0; // source line of the current instruction, 0 for none
  let shownLine = 0;
  for (const { text, address } of lines) {
    if (address < 0) {
      if (!text.startsWith(' ')) owner = shownLine = 0; // a heading between routines
      rows.push(row('heading', text, 0));
      continue;
    }
    while (next < statements.length && statements[next].address <= address) {
      owner = statements[next].line;
      if (statements[next].address === address && owner !== shownLine) {
        rows.push(row('source', `${String(owner).padStart(5)}  ${sourceLines[owner - 1] ?? ''}`, owner));
        shownLine = owner;
      }
      next++;
    }
    rows.push(row('code', text, owner));
  }
  let html = '';
  for (let i = 0; i < rows.length; i += BLOCKROWS)
    html += `<div class="block" style="contain-intrinsic-size: auto ${Math.min(BLOCKROWS, rows.length - i) * 18}px">${rows.slice(i, i + BLOCKROWS).join('')}</div>`;
  $('dump').innerHTML = html;
}

const escapes = { '&': '&amp;', '<': '&lt;', '>': '&gt;' };
function row(kind, text, line) {
  const shown = text ? text.replace(/[&<>]/g, (c) => escapes[c]) : '&nbsp;';
  return `<div class="${kind}"${line ? ` data-line="${line}"` : ''}>${shown}</div>`;
}

// -------------------------------------------------------------- hovering

const setHighlight = StateEffect.define();
const highlightLine = Decoration.line({ class: 'cm-linked' });
const highlightField = StateField.define({
  create: () => Decoration.none,
  update(value, tr) {
    for (const e of tr.effects)
      if (e.is(setHighlight)) {
        const n = e.value;
        value = n && n <= tr.state.doc.lines ? Decoration.set([highlightLine.range(tr.state.doc.line(n).from)]) : Decoration.none;
      }
    return value.map(tr.changes);
  },
  provide: (f) => EditorView.decorations.from(f),
});

// The line a run ended on with a runtime error or at the step limit,
// until the source changes or the next run starts.
const setRunLine = StateEffect.define();
const runLineMark = Decoration.line({ class: 'cm-run-error' });
const runLineField = StateField.define({
  create: () => Decoration.none,
  update(value, tr) {
    if (tr.docChanged) value = Decoration.none;
    for (const e of tr.effects)
      if (e.is(setRunLine)) {
        const n = e.value;
        value = n && n <= tr.state.doc.lines ? Decoration.set([runLineMark.range(tr.state.doc.line(n).from)]) : Decoration.none;
      }
    return value;
  },
  provide: (f) => EditorView.decorations.from(f),
});

let hovered = 0;
function highlight(view, line, from) {
  if (line === hovered) return;
  hovered = line;
  for (const el of $('dump').querySelectorAll('.linked')) el.classList.remove('linked');
  const rows = line ? $('dump').querySelectorAll(`[data-line="${line}"]`) : [];
  rows.forEach((el) => el.classList.add('linked'));
  const effects = [setHighlight.of(line)];
  if (from === 'dump' && line) effects.push(EditorView.scrollIntoView(view.state.doc.line(Math.min(line, view.state.doc.lines)).from, { y: 'nearest' }));
  view.dispatch({ effects });
  if (from === 'editor' && rows.length) scrollWithin($('dump'), rows[0]);
}

// Scrolls PANE so that EL, a row inside it, is in sight.
function scrollWithin(pane, el) {
  const top = el.getBoundingClientRect().top - pane.getBoundingClientRect().top + pane.scrollTop;
  if (top < pane.scrollTop || top > pane.scrollTop + pane.clientHeight - el.offsetHeight)
    pane.scrollTop = top - pane.clientHeight / 3;
}

// ---------------------------------------------------------------- running

let worker = null;
let running = false;
let outputLength = 0;

function startWorker() {
  worker = new Worker('worker.js');
  worker.onmessage = ({ data }) => {
    if (data.output !== undefined) appendOutput(data.output);
    if (data.done) finishRun(data.done);
  };
  worker.onerror = (e) => {
    e.preventDefault();
    if (running) finishRun({ end: 'failed', message: e.message || 'the worker failed', steps: 0, ms: 0 });
  };
}

function appendOutput(text) {
  if (outputLength >= OUTPUT_LIMIT) return;
  const kept = text.slice(0, OUTPUT_LIMIT - outputLength);
  outputLength += kept.length;
  $('output').append(kept);
  if (outputLength >= OUTPUT_LIMIT) $('output').append('\n[output cut here: more than a million characters]\n');
  $('output').scrollTop = $('output').scrollHeight;
}

let runOwners = []; // the places of the compile whose code runs

let runView = null; // the editor, for marking where a run ended

function run(view) {
  const current = compile(view.state.doc.toString());
  runOwners = current.owners;
  runView = view;
  view.dispatch({ effects: setRunLine.of(0) });
  $('output').textContent = '';
  outputLength = 0;
  if (current.result.errors || !current.result.object) {
    setRunStatus('The program has errors: correct them, then run it.', 'error');
    return;
  }
  const steps = Number($('steps').value); // empty or 0: no limit
  running = true;
  $('run').disabled = true;
  $('stop').disabled = false;
  setRunStatus('Running…', '');
  worker.postMessage({ object: current.result.object, input: $('input').value, maxSteps: steps > 0 ? steps : -1 });
}

function finishRun(done) {
  running = false;
  $('run').disabled = false;
  $('stop').disabled = true;
  const where = ` at ${done.address} in ${done.routine || '(no name)'}${lineOf(done.address)}`;
  const steps = `${done.steps.toLocaleString('en')} steps, ${done.ms.toFixed(0)} ms`;
  if (done.end === 'runtime error' || done.end === 'step limit') {
    const line = lineAt(runOwners, done.address);
    if (line) runView.dispatch({ effects: [setRunLine.of(line), EditorView.scrollIntoView(runView.state.doc.line(Math.min(line, runView.state.doc.lines)).from, { y: 'nearest' })] });
  }
  if (done.end === 'finished') setRunStatus(`Finished: ${steps}.`, 'ok');
  else if (done.end === 'runtime error') setRunStatus(`Runtime error${where}: ${done.message}${callers(done.frames)} (${steps})`, 'error');
  else if (done.end === 'step limit') setRunStatus(`${done.message}${where} (${steps}); raise the step limit to go on.`, 'error');
  else if (done.end === 'not loaded') setRunStatus(`Not loaded: ${(done.problems || []).join('; ')}`, 'error');
  else {
    setRunStatus(`The interpreter stopped: ${done.message}`, 'error');
    worker.terminate();
    startWorker();
  }
}

function lineOf(address) {
  const line = lineAt(runOwners, address);
  return line ? ` (line ${line})` : '';
}

// The callers of the routine a run ended in, innermost first.
function callers(frames) {
  return (frames || [])
    .slice(1)
    .map((f) => `; called from ${f.name || '(no name)'} at ${f.address}${lineOf(f.address)}`)
    .join('');
}

function stop() {
  if (!running) return;
  worker.terminate();
  startWorker();
  running = false;
  $('run').disabled = false;
  $('stop').disabled = true;
  setRunStatus('Stopped.', 'error');
}

function setRunStatus(text, kind) {
  $('run-status').textContent = text;
  $('run-status').className = kind;
}

// ------------------------------------------------------ examples, sharing

function setSource(view, name, source) {
  $('name').value = name;
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: source } });
  forceLinting(view);
}

async function share(view) {
  const fragment = await encodeShare($('name').value.trim() || 'PROGRAM.PAS', view.state.doc.toString());
  history.replaceState(null, '', fragment);
  $('share-link').value = location.href;
  $('share-link').hidden = false;
  $('share-link').select();
  try {
    await navigator.clipboard.writeText(location.href);
    $('status').textContent = 'Link copied.';
  } catch {
    $('status').textContent = 'Link ready to copy.';
  }
}

async function fromFragment(view) {
  const shared = location.hash ? await decodeShare(location.hash) : null;
  if (!shared) return false;
  $('examples').value = '';
  setSource(view, shared.name, shared.source);
  return true;
}

// ------------------------------------------------------------------ start

async function start() {
  const [k, list] = await Promise.all([
    loadKestrin(self.KESTRINWASM),
    fetch('examples.json').then((r) => r.json()),
  ]);
  kestrin = k;
  examples = list;
  const select = $('examples');
  select.append(new Option('(your own)', ''), ...examples.map((e, i) => new Option(e.label, String(i))));

  const view = new EditorView({
    parent: $('editor'),
    extensions: [
      lineNumbers(),
      highlightActiveLineGutter(),
      highlightSpecialChars(),
      editHistory(),
      drawSelection(),
      dropCursor(),
      EditorState.allowMultipleSelections.of(true),
      syntaxHighlighting(defaultHighlightStyle, { fallback: true }),
      bracketMatching(),
      highlightActiveLine(),
      highlightSelectionMatches(),
      keymap.of([
        { key: 'Mod-Enter', run: (v) => (running || run(v), true) },
        ...defaultKeymap, ...searchKeymap, ...historyKeymap, ...lintKeymap, indentWithTab,
      ]),
      kestrinLanguage,
      lintGutter(),
      linter((v) => diagnosticsOf(v, compile(v.state.doc.toString()).result), { delay: COMPILE_DELAY }),
      highlightField,
      runLineField,
      EditorView.domEventHandlers({
        mousemove: (e, v) => {
          const pos = v.posAtCoords({ x: e.clientX, y: e.clientY });
          highlight(v, pos === null ? 0 : v.state.doc.lineAt(pos).number, 'editor');
        },
        mouseleave: (e, v) => highlight(v, 0, 'editor'),
      }),
    ],
  });
  window.playground = { view, get last() { return last; }, get kestrin() { return kestrin; } };

  $('dump').addEventListener('mouseover', (e) => {
    const el = e.target.closest('[data-line]');
    highlight(view, el ? Number(el.dataset.line) : 0, 'dump');
  });
  $('dump').addEventListener('mouseleave', () => highlight(view, 0, 'dump'));
  select.addEventListener('change', () => {
    const e = examples[Number(select.value)];
    if (select.value !== '' && e) setSource(view, e.name, e.text);
  });
  $('name').addEventListener('change', () => forceLinting(view));
  $('run').addEventListener('click', () => run(view));
  for (const tab of document.querySelectorAll('.tabs [role="tab"]')) tab.addEventListener('click', () => showTab(tab));
  $('stop').addEventListener('click', stop);
  $('share').addEventListener('click', () => share(view));
  window.addEventListener('hashchange', () => fromFragment(view));
  startWorker();

  if (!(await fromFragment(view)) && examples.length) {
    select.value = '0';
    setSource(view, examples[0].name, examples[0].text);
  }
  $('status').textContent = '';
  document.body.dataset.ready = 'yes';

  if ('serviceWorker' in navigator && location.protocol !== 'file:')
    navigator.serviceWorker.register('sw.js').catch(() => {});
}

start().catch((e) => {
  $('status').textContent = `The playground could not start: ${e.message}`;
});
