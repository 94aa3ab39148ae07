// The playground's colouring: each line of a table, run through the
// tokenizer in order (a comment may go on over lines), must give the
// tokens and their classes listed beside it. Exits 77 (skipped) where the
// npm packages are missing.
//
//   node language.mjs
let StringStream, kestrinParser;
try {
  ({ StringStream } = await import('@codemirror/language'));
  ({ kestrinParser } = await import('../src/language.js'));
} catch {
  console.log('SKIPPED: the npm packages are missing (the wasm build runs npm ci in web/)');
  process.exit(77);
}

// [line, the tokens as "class:text", blanks and unclassed symbols left out]
const TABLE = [
  ['PROGRAM P;', ['keyword:PROGRAM', 'variableName:P', 'punctuation:;']],
  // names count on their first 8 characters, as the compiler counts them
  ['PROCEDURES FUNCTIONS BEGINNER WRITELN INTEGERS', ['keyword:PROCEDURES', 'keyword:FUNCTIONS', 'variableName:BEGINNER', 'atom:WRITELN', 'variableName:INTEGERS']],
  ['X := $7F + 32769 - A1B2', ['variableName:X', 'operator::=', 'number:$7F', 'operator:+', 'number:32769', 'operator:-', 'variableName:A1B2']],
  ["S := 'IT''S' + \"SAYS 'HI'\"", ['variableName:S', 'operator::=', "string:'IT''S'", 'operator:+', 'string:"SAYS \'HI\'"']],
  ["C := 'OPEN", ['variableName:C', 'operator::=', "string:'OPEN"]],
  ['{ A (* B } I (* C', ['comment:{ A (* B }', 'variableName:I', 'comment:(* C']],
  ['  GOES ON } STILL *) END.', ['comment:  GOES ON } STILL *)', 'keyword:END', 'punctuation:.']],
  ['begin i', ['invalid:b', 'invalid:e', 'invalid:g', 'invalid:i', 'invalid:n', 'invalid:i']],
  ['A[1..2]^ <> B', ['variableName:A', 'punctuation:[', 'number:1', 'operator:..', 'number:2', 'punctuation:]', 'operator:^', 'operator:<>', 'variableName:B']],
];

const state = kestrinParser.startState();
let failed = 0;
for (const [line, expected] of TABLE) {
  const stream = new StringStream(line, 4, 2);
  const got = [];
  while (!stream.eol()) {
    stream.start = stream.pos;
    const kind = kestrinParser.token(stream, state);
    if (stream.pos === stream.start) throw new Error(`no progress in ${line}`);
    if (kind) got.push(`${kind}:${stream.current()}`);
  }
  const ok = JSON.stringify(got) === JSON.stringify(expected);
  if (!ok) failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${line}${ok ? '' : `\n  got      ${JSON.stringify(got)}\n  expected ${JSON.stringify(expected)}`}`);
}
console.log(`${TABLE.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
