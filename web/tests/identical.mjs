// The WebAssembly compiler against the native kestrin: for the examples,
// the test programs, generated programs (bench/genprog.py) and those
// programs with errors put in, the console, the listing and the object file
// must be the same bytes; and its interpreter against the native
// kestrin-run, with the same output and end. Exits 77 (skipped) where the
// native tools or python3 are missing.
//
//   node identical.mjs --wasm DIR --native KESTRIN --source ROOT --work DIR
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { loadKestrin } from '../src/kestrin.js';

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = path.resolve(process.argv[i + 1]);
const skip = (why) => {
  console.log(`SKIPPED: ${why}`);
  process.exit(77);
};
if (!fs.existsSync(args.native)) skip(`no native compiler at ${args.native} (build the preset release first)`);
if (!fs.existsSync(path.join(path.dirname(args.native), 'tools/run/kestrin-run'))) skip('no native kestrin-run beside the native compiler');
try {
  execFileSync('python3', ['--version']);
} catch {
  skip('python3 is missing (bench/genprog.py needs it)');
}

const factory = createRequire(import.meta.url)(path.join(args.wasm, 'kestrin.js'));
const kestrin = await loadKestrin(factory, { wasmBinary: fs.readFileSync(path.join(args.wasm, 'kestrin.wasm')) });

const genprog = (...a) =>
  execFileSync('python3', [path.join(args.source, 'bench/genprog.py'), ...a], { maxBuffer: 1 << 28 });

// A deterministic scatter of faults over a program: a dropped semicolon, a
// lower-case letter, "=" for ":=", a stray quote, a deleted END.
function withErrors(text, seed) {
  const lines = text.toString('latin1').split('\n');
  let x = seed;
  const random = (n) => ((x = (x * 1103515245 + 12345) % 2147483648), x % n);
  const faults = [
    (l) => l.replace(';', ''),
    (l) => l.replace(/[A-Z]/, (c) => c.toLowerCase()),
    (l) => l.replace(':=', '='),
    (l) => l + " 'X",
    (l) => l.replace('END', ''),
  ];
  for (let i = random(30); i < lines.length; i += 5 + random(40)) lines[i] = faults[random(faults.length)](lines[i]);
  return Buffer.from(lines.join('\n'), 'latin1');
}

const programs = [];
const add = (name, bytes) => programs.push({ name, bytes: Buffer.from(bytes) });
for (const dir of ['examples', 'examples/errors', 'tests/programs'])
  for (const f of fs.readdirSync(path.join(args.source, dir)).sort())
    if (f.endsWith('.PAS')) add(f, fs.readFileSync(path.join(args.source, dir, f)));
const g1000 = genprog('1000');
add('GEN1000.PAS', g1000);
add('GENDENSE.PAS', genprog('--dense', '1000'));
add('GENFIX.PAS', genprog('--fixups', '1000'));
add('GEN5000.PAS', genprog('5000'));
for (const seed of [1, 2, 3]) add(`ERRS${seed}.PAS`, withErrors(g1000, seed));
add('CRLF.PAS', Buffer.from(g1000.toString('latin1').replace(/\n/g, '\r\n'), 'latin1'));
add('LONG.PAS', `PROGRAM LONG;\nVAR I: INTEGER;\nBEGIN\n  I := 1${' + 1'.repeat(80)}; WRITELN(I, 'ÄÖÜ')\nEND.\n`);
add('OPEN.PAS', 'PROGRAM OPEN;\nBEGIN (* never closed\nEND.\n');
add('EMPTY.PAS', '');
add('A.B.PAS', 'PROGRAM AB; BEGIN WRITELN(X) END.\n');
add('NESTED.PAS', `PROGRAM NESTED;\nVAR I: INTEGER;\nBEGIN I := ${'('.repeat(1500)}1${')'.repeat(1500)} END.\n`);

fs.rmSync(args.work, { recursive: true, force: true });
fs.mkdirSync(args.work, { recursive: true });
const base = (name) => name.replace(/\..*$/, '');
let failed = 0;
for (const { name, bytes } of programs) {
  fs.writeFileSync(path.join(args.work, name), bytes);
  const console_ = execFileSync(args.native, [name], { cwd: args.work });
  const native = {
    console: console_,
    listing: fs.readFileSync(path.join(args.work, base(name) + '.err')),
    object: fs.readFileSync(path.join(args.work, base(name) + '.obp')),
  };
  const wasm = kestrin.compile(name, bytes, true);
  const differing = ['console', 'listing', 'object'].filter((k) => Buffer.compare(native[k], Buffer.from(wasm[k])) !== 0);
  if (differing.length) {
    failed++;
    console.log(`FAIL ${name}: ${differing.join(', ')} differ`);
  } else {
    console.log(`ok   ${name}: ${native.object.length} object bytes, ${native.listing.length} listing bytes`);
  }
}

// The interpreter against the native kestrin-run: the same output bytes,
// and the same end (status line of standard error) for each program that
// compiles without errors, with an input for those that read one.
const runner = path.join(path.dirname(args.native), 'tools/run/kestrin-run');
const STEPS = 5000000;
const runs = [
  ...programs.filter((p) => !p.name.startsWith('ERRS') && p.name !== 'NESTED.PAS'),
  { name: 'SUM.PAS', input: '3\n10 20 -30\n', bytes: Buffer.from("PROGRAM SUM;\nVAR N, K, I, S: INTEGER;\nBEGIN\n  READ(N); S := 0;\n  FOR K := 1 TO N DO BEGIN READ(I); S := S + I END;\n  WRITELN('SUM', S:5)\nEND.\n") },
  { name: 'ECHO.PAS', input: 'AB C\n\nXYZ', bytes: Buffer.from('PROGRAM ECHO;\nVAR C: CHAR;\nBEGIN\n  WHILE NOT EOF DO BEGIN\n    IF EOLN THEN BEGIN READLN; WRITELN(\'|\') END\n    ELSE BEGIN READ(C); WRITE(C, C) END\n  END\nEND.\n') },
  // more than 64 KiB of two-byte characters behind one byte: the output
  // reaches the page in pieces that cut a character in two
  { name: 'WIDE.PAS', text: true, bytes: Buffer.from("PROGRAM WIDE;\nVAR I: INTEGER;\nBEGIN\n  WRITE('A');\n  FOR I := 1 TO 20000 DO WRITE('äöü');\n  WRITELN\nEND.\n") },
  { name: 'FAULT.PAS', bytes: Buffer.from('PROGRAM FAULT;\nVAR I: INTEGER;\nPROCEDURE P(N: INTEGER);\nBEGIN I := 10 DIV N END;\nBEGIN P(3); P(0) END.\n') },
  { name: 'ENDLESS.PAS', bytes: Buffer.from('PROGRAM ENDLESS;\nVAR I: INTEGER;\nBEGIN WHILE TRUE DO I := 1 END.\n') },
];
for (const { name, bytes, input = '', text } of runs) {
  fs.writeFileSync(path.join(args.work, name), bytes);
  execFileSync(args.native, [name], { cwd: args.work });
  if (!fs.readFileSync(path.join(args.work, base(name) + '.err'), 'latin1').includes('No errors in')) continue;
  const object = fs.readFileSync(path.join(args.work, base(name) + '.obp'));
  let native;
  try {
    native = { out: execFileSync(runner, ['--max-steps', String(STEPS), base(name) + '.obp'], { cwd: args.work, input, stdio: 'pipe' }), err: '' };
  } catch (e) {
    native = { out: e.stdout, err: e.stderr.toString() };
  }
  const pieces = [];
  const r = kestrin.run(object, input, STEPS, (b) => pieces.push(Buffer.from(b)), true);
  const where = ` at ${r.address} in ${r.routine || '(no name)'}`;
  const err = { finished: '', 'runtime error': `kestrin-run: runtime error${where}: ${r.message}\n`, 'step limit': `kestrin-run: ${r.message}${where} (--max-steps)\n` }[r.end];
  const out = Buffer.concat(pieces);
  let texts = true;
  if (text) {
    let decoded = '';
    kestrin.run(object, input, STEPS, (t) => (decoded += t));
    texts = decoded === native.out.toString('utf8') && pieces.length > 1;
  }
  if (Buffer.compare(out, native.out) !== 0 || err !== native.err || !texts) {
    failed++;
    console.log(`FAIL run ${name}: ${out.length} output bytes against ${native.out.length}; end ${JSON.stringify(err)} against ${JSON.stringify(native.err)}${texts ? '' : '; the decoded text differs'}`);
  } else {
    console.log(`ok   run ${name}: ${out.length} output bytes, ${r.end}`);
  }
}

// A step limit too large to count is no limit.
{
  const demo = kestrin.compile('DEMO.PAS', fs.readFileSync(path.join(args.source, 'examples/DEMO.PAS')));
  let out = '';
  const r = kestrin.run(demo.object, '', 1e30, (t) => (out += t));
  const ok = r.end === 'finished' && out === '     5\n';
  if (!ok) failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} run DEMO.PAS with a step limit of 1e30: ${r.end}`);
}

// The whole map and the compile's routines and statements agree.
{
  const compiled = kestrin.compile('GEN1000.PAS', g1000);
  const map = kestrin.map();
  const same = JSON.stringify([map.routines, map.statements]) === JSON.stringify([compiled.map.routines, compiled.map.statements]);
  const full = map.decls.length > 100 && map.uses.length > 1000 && map.types.length > 10;
  if (!same || !full) failed++;
  console.log(`${same && full ? 'ok  ' : 'FAIL'} GEN1000.PAS source map: ${map.routines.length} routines, ${map.statements.length} statements, ${map.decls.length} declarations, ${map.uses.length} uses`);
}

// The timing is reported, not checked: the browser test checks it.
const text = g1000;
let best = Infinity;
for (let i = 0; i < 20; i++) {
  const t = performance.now();
  kestrin.compile('GEN1000.PAS', text);
  best = Math.min(best, performance.now() - t);
}
console.log(`1,000-line compile under node: best of 20 ${best.toFixed(2)} ms`);
console.log(`${programs.length + runs.length + 2 - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
