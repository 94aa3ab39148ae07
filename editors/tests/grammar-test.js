// Tokenizes Kestrin sources with the TextMate grammar of editors/vscode,
// through the libraries VS Code uses, and checks the scopes: a table of
// lines against the scopes their pieces must get, and the example programs,
// where every word must get the scope its kind calls for.
'use strict';
const fs = require('fs');
const path = require('path');
const vsctm = require('vscode-textmate');
const onig = require('vscode-oniguruma');

const ROOT = path.join(__dirname, '..', '..');
const GRAMMAR = path.join(ROOT, 'editors', 'vscode', 'syntaxes', 'kestrin.tmLanguage.json');

const RESERVED = new Set(('AND ARRAY BEGIN CASE CONST DIV DO DOWNTO ELSE END EXTERN FOR FORWARD ' +
  'FUNCTION IF IN MOD NOT OF OR PACKED PROCEDURE PROGRAM RECORD REPEAT SET THEN TO TYPE UNTIL VAR WHILE').split(' '));
const STANDARD = new Set('INTEGER CHAR BOOLEAN FALSE TRUE NIL READ READLN WRITE WRITELN NEW RELEASE ORD CHR ODD EOF EOLN'.split(' '));

// Lines (tokenized in turn, as one document) and the pieces of them that
// must lie wholly in a scope starting with the given name, in order.
const CASES = [
  [['PROCEDURE SWAP(VAR X, Y: INTEGER);'],
    [['PROCEDURE', 'storage.type.function'], ['SWAP', 'entity.name.function'], ['VAR', 'keyword.other.declaration'],
     ['X', 'variable.other'], [':', 'punctuation.separator'], ['INTEGER', 'support.type']]],
  [['PROCEDURES P; FUNCTIONAL F: CHAR; PROCEDUR Q;'],
    [['PROCEDURES', 'storage.type.function'], ['P', 'entity.name.function'], ['FUNCTIONAL', 'storage.type.function'],
     ['F', 'entity.name.function'], ['PROCEDUR', 'storage.type.function'], ['Q', 'entity.name.function']]],
  [['IFX := IF1 + IF; END1 ENDX END'],
    [['IFX', 'variable.other'], [':=', 'keyword.operator.assignment'], ['IF1', 'variable.other'], ['IF', 'keyword.control'],
     ['END1', 'variable.other'], ['ENDX', 'variable.other'], ['END', 'keyword.control']]],
  [["S := 'IT''S' + \"A\"\"B'\" + '' + ''''"],
    [["'IT", 'string.quoted.single'], ["''", 'constant.character.escape'], ["S'", 'string.quoted.single'],
     ['"A', 'string.quoted.double'], ['""', 'constant.character.escape'], ['B\'"', 'string.quoted.double'],
     ["''", 'string.quoted.single'], ["''''", 'string.quoted.single']]],
  [["S := 'NO END", 'BEGIN'], [["'NO END", 'string.quoted.single'], ['BEGIN', 'keyword.control']]],
  [['{ BEGIN (* } END'], [['{ BEGIN (* }', 'comment.block.braces'], ['END', 'keyword.control']]],
  [['(* { *) END (**) IF'], [['(* { *)', 'comment.block.parens'], ['END', 'keyword.control'], ['(**)', 'comment.block.parens'],
     ['IF', 'keyword.control']]],
  [['(*) BEGIN', 'END *) END'], [['(*) BEGIN', 'comment.block.parens'], ['END *)', 'comment.block.parens'], ['END', 'keyword.control']]],
  [['X := $7FFF + 32767 - $'], [['$7FFF', 'constant.numeric.hex'], ['32767', 'constant.numeric.decimal'], ['$', 'constant.numeric.hex']]],
  [['A[1..9]^.B <> NIL'], [['..', 'keyword.operator.range'], ['^', 'keyword.operator.pointer'], ['.', 'punctuation.terminator'],
     ['<>', 'keyword.operator.comparison'], ['NIL', 'constant.language']]],
  [['WRITELN(EOLN, ORD(X) DIV 2 IN S)'], [['WRITELN', 'support.function'], ['EOLN', 'support.function'], ['ORD', 'support.function'],
     ['DIV', 'keyword.operator.word'], ['IN', 'keyword.operator.word']]],
  [['begin X := y END'], [['begin', 'invalid.illegal'], ['X', 'variable.other'], ['y', 'invalid.illegal'], ['END', 'keyword.control']]],
  [['TYPE R = PACKED RECORD A: SET OF CHAR END; CONST C = 1;'],
    [['TYPE', 'keyword.other.declaration'], ['PACKED', 'storage.type'], ['RECORD', 'storage.type'], ['SET', 'storage.type'],
     ['OF', 'keyword.control'], ['CONST', 'keyword.other.declaration']]],
  [['FUNCTION F; FORWARD; PROCEDURE B; EXTERN = 4096;'], [['FORWARD', 'storage.modifier'], ['EXTERN', 'storage.modifier'], ['4096', 'constant.numeric']]],
];

async function loadGrammar() {
  const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm')).buffer;
  await onig.loadWASM(wasm);
  const registry = new vsctm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new onig.OnigScanner(patterns),
      createOnigString: (s) => new onig.OnigString(s),
    }),
    loadGrammar: async (scope) =>
      scope === 'source.kestrin' ? vsctm.parseRawGrammar(fs.readFileSync(GRAMMAR, 'utf8'), GRAMMAR) : null,
  });
  return registry.loadGrammar('source.kestrin');
}

// Each line's tokens: {text, scopes}.
function tokenize(grammar, lines) {
  let stack = vsctm.INITIAL;
  return lines.map((line) => {
    const r = grammar.tokenizeLine(line, stack);
    stack = r.ruleStack;
    return r.tokens.map((t) => ({ start: t.startIndex, end: t.endIndex, text: line.slice(t.startIndex, t.endIndex), scopes: t.scopes }));
  });
}

const failures = [];
function fail(what) { failures.push(what); }

function checkCase(grammar, [lines, expected]) {
  const tokens = tokenize(grammar, lines);
  let lineNo = 0, from = 0;
  for (const [text, scope] of expected) {
    let at = -1;
    while (lineNo < lines.length && (at = lines[lineNo].indexOf(text, from)) < 0) { lineNo++; from = 0; }
    if (at < 0) { fail(`${JSON.stringify(lines)}: "${text}" not found`); return; }
    for (const t of tokens[lineNo]) {
      if (t.end <= at || t.start >= at + text.length) continue;
      if (!t.scopes.some((s) => s.startsWith(scope)))
        fail(`${JSON.stringify(lines)}: "${t.text}" of "${text}" has ${t.scopes.join(' ')}, not ${scope}`);
    }
    from = at + text.length;
  }
}

// What a word of a valid program must be scoped as.
function wordScope(word, scopes) {
  const base = word.slice(0, 8);
  if (RESERVED.has(word) || base === 'PROCEDUR' || base === 'FUNCTION') return /^(keyword|storage)\./;
  if (STANDARD.has(word)) return /^(support|constant\.language)\./;
  if (/^[0-9]/.test(word)) return /^constant\.numeric\./;
  return /^(variable\.other|entity\.name\.function)\./;
}

function checkProgram(grammar, file) {
  const lines = fs.readFileSync(file, 'latin1').split(/\r\n|\r|\n/);
  const tokens = tokenize(grammar, lines);
  let words = 0;
  tokens.forEach((line, i) => line.forEach((t) => {
    const where = `${path.relative(ROOT, file)}:${i + 1}: "${t.text}"`;
    if (t.scopes.some((s) => s.startsWith('invalid.'))) fail(`${where} is marked invalid`);
    if (t.scopes.some((s) => s.startsWith('comment.') || s.startsWith('string.'))) return;
    for (const m of t.text.matchAll(/[A-Z0-9$][A-Z0-9]*/g)) {
      words++;
      if (m[0].startsWith('$')) continue;
      const want = wordScope(m[0]);
      if (!t.scopes.some((s) => want.test(s))) fail(`${where}: ${m[0]} has ${t.scopes.join(' ')}`);
    }
  }));
  if (words === 0) fail(`${file}: no words found`);
}

// The extension's manifest names files that exist and agree with the
// grammar; the language configuration's patterns compile.
function checkManifest() {
  const dir = path.join(ROOT, 'editors', 'vscode');
  const manifest = JSON.parse(fs.readFileSync(path.join(dir, 'package.json'), 'utf8'));
  const { languages, grammars } = manifest.contributes;
  const grammar = JSON.parse(fs.readFileSync(GRAMMAR, 'utf8'));
  if (grammars[0].scopeName !== grammar.scopeName) fail(`package.json: scope ${grammars[0].scopeName} is not the grammar's`);
  if (path.resolve(dir, grammars[0].path) !== GRAMMAR) fail(`package.json: grammar path ${grammars[0].path}`);
  if (grammars[0].language !== languages[0].id) fail('package.json: the grammar names another language');
  const config = JSON.parse(fs.readFileSync(path.resolve(dir, languages[0].configuration), 'utf8'));
  for (const re of [config.wordPattern, config.indentationRules.increaseIndentPattern, config.indentationRules.decreaseIndentPattern])
    try { new RegExp(re); } catch (e) { fail(`language-configuration.json: ${re}: ${e.message}`); }
  const word = new RegExp(`^(?:${config.wordPattern})$`);
  for (const w of ['COUNT', 'A1B2', '$7FFF', '32767'])
    if (!word.test(w)) fail(`language-configuration.json: wordPattern does not take ${w}`);
  const increase = new RegExp(config.indentationRules.increaseIndentPattern);
  for (const [line, more] of [['BEGIN', true], ['  REPEAT', true], ['  CASE C OF', true], ['BEGIN X := 1 END;', false], ['  X := 1;', false]])
    if (increase.test(line) !== more) fail(`language-configuration.json: indentation after "${line}"`);
}

async function main() {
  checkManifest();
  const grammar = await loadGrammar();
  CASES.forEach((c) => checkCase(grammar, c));
  const folders = [path.join(ROOT, 'examples'), path.join(ROOT, 'tests', 'programs')];
  let programs = 0;
  for (const dir of folders)
    for (const f of fs.readdirSync(dir).filter((f) => f.endsWith('.PAS'))) {
      checkProgram(grammar, path.join(dir, f));
      programs++;
    }
  for (const f of failures) console.log('FAIL ' + f);
  console.log(`grammar: ${CASES.length} cases, ${programs} programs, ${failures.length} failures`);
  process.exit(failures.length ? 1 : 0);
}

main().catch((e) => { console.log('FAIL ' + (e.stack || e)); process.exit(1); });
