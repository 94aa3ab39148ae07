// The interpreter's worker: runs one object text at a time, posting the
// program's output as it comes and then how the run ended. The page stops
// a run by ending the worker, so a program that never ends cannot hold up
// the page.
import { loadKestrin } from './kestrin.js';

importScripts('kestrin.js');
const ready = loadKestrin(self.KESTRINWASM);

// A failure of the interpreter itself (the engine's, not the program's)
// is reported as the run's end; the page then starts a fresh worker.
self.onmessage = async ({ data }) => {
  const started = performance.now();
  let result;
  try {
    const kestrin = await ready;
    result = kestrin.run(data.object, data.input, data.maxSteps, (text) => self.postMessage({ output: text }));
  } catch (e) {
    result = { end: 'failed', message: String(e && e.message ? e.message : e), steps: 0, frames: [] };
  }
  self.postMessage({ done: { ...result, ms: performance.now() - started } });
};
