// The compiler and the interpreter of kestrin.wasm behind two calls, for
// the page, its worker and the tests under node alike. FACTORY is the
// KESTRINWASM function that kestrin.js defines; OPTIONS go to it as the
// module's settings (under node: wasmBinary, the file's bytes).

const TEXT = { console: 0, listing: 1, object: 2, compileJson: 3, runJson: 4, dump: 5, dumpJson: 6, mapJson: 7 };
const encoder = new TextEncoder();
const decoder = new TextDecoder();

export async function loadKestrin(factory, options = {}) {
  let onOutput = null;
  const mod = await factory({ ...options, onOutput: (bytes) => onOutput && onOutput(bytes) });

  // Copies BYTES into the module's memory for the length of CALL.
  function withBytes(list, call) {
    const pointers = list.map((bytes) => {
      const p = mod._malloc(bytes.length + 1);
      mod.HEAPU8.set(bytes, p);
      mod.HEAPU8[p + bytes.length] = 0;
      return p;
    });
    try {
      return call(pointers);
    } finally {
      pointers.forEach((p) => mod._free(p));
    }
  }
  const bytesOf = (which) => {
    const p = mod._KWTEXT(which);
    return mod.HEAPU8.slice(p, p + mod._KWLENGTH(which));
  };
  const textOf = (which) => decoder.decode(bytesOf(which));
  const asBytes = (s) => (typeof s === 'string' ? encoder.encode(s) : s);

  return {
    // Compiles SOURCE (a string or bytes) as the file NAME: the console,
    // listing and object texts as kestrin writes them (bytes when RAW),
    // the exit status, whether there were errors, the names of the listing
    // and object files, the diagnostics, and the routines and statements of
    // the source map (map).
    compile(name, source, raw = false) {
      const src = asBytes(source);
      const status = withBytes([asBytes(name), src], ([n, s]) => mod._KWCOMPILE(n, s, src.length));
      const get = raw ? bytesOf : textOf;
      return {
        status,
        console: get(TEXT.console),
        listing: get(TEXT.listing),
        object: get(TEXT.object),
        ...JSON.parse(textOf(TEXT.compileJson)),
      };
    },
    // The whole source map of the last compile (src/sourcemap/SOURCEMAP.h).
    map() {
      mod._KWMAP();
      return JSON.parse(textOf(TEXT.mapJson));
    },
    // The lines of kestrin-dump's text for the object of the last compile,
    // that of the source NAME, each with the code address it shows (-1 for
    // none).
    dump(name) {
      withBytes([asBytes(name)], ([n]) => mod._KWDUMP(n));
      const lines = textOf(TEXT.dump).split('\n');
      return JSON.parse(textOf(TEXT.dumpJson)).map((address, i) => ({ address, text: lines[i] }));
    },
    // Runs the object text OBJECT with INPUT as standard input for at most
    // MAXSTEPS instructions (< 0: no limit). OUTPUT receives the program's
    // output piece by piece as it comes, as text decoded from UTF-8 (as
    // bytes when RAW); the result tells how it ended.
    run(object, input, maxSteps, output, raw = false) {
      const obj = asBytes(object);
      const inp = asBytes(input);
      const stream = new TextDecoder();
      onOutput = raw ? output : (bytes) => output(stream.decode(bytes, { stream: true }));
      try {
        withBytes([obj, inp], ([o, i]) => mod._KWRUN(o, obj.length, i, inp.length, maxSteps));
      } finally {
        onOutput = null;
      }
      if (!raw) {
        const rest = stream.decode();
        if (rest) output(rest);
      }
      return JSON.parse(textOf(TEXT.runJson));
    },
  };
}
