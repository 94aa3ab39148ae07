// Builds the playground's site folder: the page's scripts bundled with
// esbuild (CodeMirror included), the page itself, kestrin.js and
// kestrin.wasm, the examples, and a service worker that keeps every file
// for offline use under a name that changes with their contents.
//
//   node build.mjs --out DIR --wasm DIR --examples DIR
import { build } from 'esbuild';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const need of ['out', 'wasm', 'examples'])
  if (!args[need]) throw new Error(`build.mjs: --${need} DIR is needed`);
const out = path.resolve(args.out);
fs.rmSync(out, { recursive: true, force: true });
fs.mkdirSync(out, { recursive: true });

await build({
  entryPoints: { app: path.join(here, 'src/main.js'), worker: path.join(here, 'src/worker.js') },
  bundle: true,
  minify: true,
  format: 'iife',
  target: ['es2020'],
  outdir: out,
  logLevel: 'warning',
});

for (const f of fs.readdirSync(path.join(here, 'page')))
  if (f !== 'sw.js') fs.copyFileSync(path.join(here, 'page', f), path.join(out, f));
for (const f of ['kestrin.js', 'kestrin.wasm']) fs.copyFileSync(path.join(args.wasm, f), path.join(out, f));

// The examples, then those of examples/errors, which show the compiler's
// errors; each is compiled under its own file name.
const examplesIn = (dir, label) =>
  fs.existsSync(dir)
    ? fs
        .readdirSync(dir)
        .filter((f) => f.endsWith('.PAS'))
        .sort()
        .map((name) => ({ name, label: label + name, text: fs.readFileSync(path.join(dir, name), 'utf8') }))
    : [];
const examples = [...examplesIn(args.examples, ''), ...examplesIn(path.join(args.examples, 'errors'), 'errors/')];
fs.writeFileSync(path.join(out, 'examples.json'), JSON.stringify(examples));

const files = fs.readdirSync(out).sort();
const hash = createHash('sha256');
for (const f of files) hash.update(f).update(fs.readFileSync(path.join(out, f)));
const sw = fs
  .readFileSync(path.join(here, 'page/sw.js'), 'utf8')
  .replace('__FILES__', JSON.stringify(['./', ...files]))
  .replace('__VERSION__', hash.digest('hex').slice(0, 16));
fs.writeFileSync(path.join(out, 'sw.js'), sw);
