// The interpreter's worker: runs one object text at a time, posting the
// program's output as it comes and then how the run ended. The page stops
// a run by ending the worker, so a program that never ends cannot hold up
// the page.
import { loadKestrin } from './kestrin.js';

importScripts('kestrin.js');
const ready = loadKestrin(self.KESTRINWASM);

self.onmessage = async ({ data }) => {
  const kestrin = await ready;
  const started = performance.now();
  const result = kestrin.run(data.object, data.input, data.maxSteps, (text) => self.postMessage({ output: text }));
  self.postMessage({ done: { ...result, ms: performance.now() - started } });
};
