// The module is in the page deflated, in base64 (make_page.py), and the
// browser's DecompressionStream inflates it. Its output is read here chunk
// by chunk, which takes only promises, and so is done before the page has
// loaded; a Response's arrayBuffer() waited, in Firefox, until after.

// For browsers before Uint8Array.fromBase64.
function bytesOfBase64(text) {
  const deflated = atob(text);
  const bytes = new Uint8Array(deflated.length);
  for (let i = 0; i < deflated.length; i++) {
    bytes[i] = deflated.charCodeAt(i);
  }
  return bytes;
}

async function readWhole(readable) {
  const reader = readable.getReader();
  const chunks = [];
  let size = 0;
  for (let chunk = await reader.read(); !chunk.done; chunk = await reader.read()) {
    chunks.push(chunk.value);
    size += chunk.value.length;
  }
  const whole = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    whole.set(chunk, at);
    at += chunk.length;
  }
  return whole;
}

export async function inflatedModule(text) {
  const bytes = Uint8Array.fromBase64 ? Uint8Array.fromBase64(text) : bytesOfBase64(text);
  const inflator = new DecompressionStream("deflate");
  const writer = inflator.writable.getWriter();
  const [, inflated] = await Promise.all([
    writer.write(bytes).then(() => writer.close()),
    readWhole(inflator.readable),
  ]);
  return inflated;
}
