// Syntax colouring of Kestrin's Pascal for CodeMirror: reserved words and
// predeclared names (compared on their first 8 characters, as the compiler
// compares names), integers in decimal and after "$", strings in either
// quote with the quote doubled inside, and the two kinds of comment, which
// may run over several lines.
import { StreamLanguage } from '@codemirror/language';

const significant = (w) => w.slice(0, 8);
const setOf = (text) => new Set(text.split(' ').map(significant));
const reserved = setOf(
  'AND ARRAY BEGIN CASE CONST DIV DO DOWNTO ELSE END EXTERN FOR FORWARD FUNCTION IF IN MOD NOT ' +
    'OF OR PACKED PROCEDURE PROGRAM RECORD REPEAT SET THEN TO TYPE UNTIL VAR WHILE',
);
const predeclared = setOf(
  'INTEGER CHAR BOOLEAN FALSE TRUE NIL READ READLN WRITE WRITELN NEW RELEASE ORD CHR ODD EOF EOLN',
);

function comment(stream, state) {
  const close = state.comment;
  const at = stream.string.indexOf(close, stream.pos);
  if (at < 0) {
    stream.skipToEnd();
  } else {
    stream.pos = at + close.length;
    state.comment = null;
  }
  return 'comment';
}

// The tokenizer, apart from the language so that a test can run it on
// lines of its own.
export const kestrinParser = {
  name: 'kestrin',
  startState: () => ({ comment: null }),
  token(stream, state) {
    if (state.comment) return comment(stream, state);
    if (stream.eatSpace()) return null;
    if (stream.eat('{')) {
      state.comment = '}';
      return comment(stream, state);
    }
    if (stream.match('(*')) {
      state.comment = '*)';
      return comment(stream, state);
    }
    const quote = stream.peek();
    if (quote === "'" || quote === '"') {
      stream.next();
      for (;;) {
        if (stream.eol()) return 'string';
        if (stream.next() === quote) {
          if (stream.peek() !== quote) return 'string';
          stream.next();
        }
      }
    }
    if (stream.match(/^\d+/) || stream.match(/^\$[0-9A-F]+/)) return 'number';
    if (stream.match(/^[A-Z][A-Z0-9]*/)) {
      const w = significant(stream.current());
      if (reserved.has(w)) return 'keyword';
      if (predeclared.has(w)) return 'atom';
      return 'variableName';
    }
    if (stream.match(/^(:=|<>|<=|>=|\.\.|[-+*\/=<>^])/)) return 'operator';
    if (stream.match(/^[()\[\],;:.]/)) return 'punctuation';
    stream.next();
    return 'invalid';
  },
  languageData: { commentTokens: { block: { open: '(*', close: '*)' } } },
};

export const kestrinLanguage = StreamLanguage.define(kestrinParser);
