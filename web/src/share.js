// The share link: the file name and the source in the URL's fragment, so
// that nothing is sent to a server. The source is compressed where the
// browser can ("z=", raw deflate) and plain otherwise ("t="), both as
// URL-safe base64 of its UTF-8 bytes.

const toBase64Url = (bytes) => {
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
};
const fromBase64Url = (text) => {
  const s = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(s, (c) => c.charCodeAt(0));
};

async function through(stream, bytes) {
  const piped = new Blob([bytes]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(piped).arrayBuffer());
}

export async function encodeShare(name, source) {
  const bytes = new TextEncoder().encode(source);
  const params = new URLSearchParams({ name });
  if (typeof CompressionStream === 'function')
    params.set('z', toBase64Url(await through(new CompressionStream('deflate-raw'), bytes)));
  else params.set('t', toBase64Url(bytes));
  return '#' + params.toString();
}

// The name and source of a fragment made by encodeShare, or null.
export async function decodeShare(fragment) {
  const params = new URLSearchParams(fragment.replace(/^#/, ''));
  try {
    let bytes;
    if (params.has('z')) bytes = await through(new DecompressionStream('deflate-raw'), fromBase64Url(params.get('z')));
    else if (params.has('t')) bytes = fromBase64Url(params.get('t'));
    else return null;
    return { name: params.get('name') || 'PROGRAM.PAS', source: new TextDecoder().decode(bytes) };
  } catch {
    return null;
  }
}
