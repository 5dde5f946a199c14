// A static file server for the built pages on 127.0.0.1, for trying them and for their tests.
// As a command: node scripts/web_server.mjs FOLDER [PORT]; a busy or absent port takes a free one.
// Only GET and HEAD of regular files whose real location lies inside FOLDER (a link leading out
// is refused); text and wasm go out compressed (brotli or gzip) to a client that accepts it, and
// every answer carries an ETag and Last-Modified, so a revisit costs a 304.
import { constants, promises as fs } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import zlib from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.gif': 'image/gif',
  '.json': 'application/json',
  '.txt': 'text/plain; charset=utf-8',
};
const COMPRESSIBLE = new Set(['.html', '.js', '.mjs', '.css', '.wasm', '.json', '.txt']);
// Larger files go out as they are, streamed: a compressed copy is kept in memory.
const MAX_COMPRESSED_BYTES = 32 * 1024 * 1024;
const ENCODERS = {
  br: promisify(zlib.brotliCompress),
  gzip: promisify(zlib.gzip),
};

// The encoding to send for an Accept-Encoding header: brotli before gzip, none when refused.
export function chooseEncoding(acceptEncoding) {
  const quality = new Map();
  for (const part of (acceptEncoding ?? '').split(',')) {
    const [name, ...parameters] = part.trim().toLowerCase().split(';');
    if (!name) continue;
    const q = parameters.map((p) => p.trim()).find((p) => p.startsWith('q='));
    quality.set(name, q === undefined ? 1 : Number(q.slice(2)) || 0);
  }
  const wildcard = quality.get('*') ?? 0;
  for (const encoding of Object.keys(ENCODERS)) {
    if ((quality.get(encoding) ?? wildcard) > 0) return encoding;
  }
  return null;
}

// Whether If-None-Match names `etag` (weak comparison, as for GET and HEAD).
function etagMatches(ifNoneMatch, etag) {
  const bare = (tag) => tag.trim().replace(/^W\//, '');
  return ifNoneMatch.split(',').some((tag) => tag.trim() === '*' || bare(tag) === bare(etag));
}

class Refusal extends Error {
  constructor(status) {
    super(String(status));
    this.status = status;
  }
}

// Opens the regular file a request path names, by its real location inside `realRoot`;
// a directory gives its index.html. Never opens a FIFO or a device (they could stall).
async function openInside(realRoot, requestPath) {
  let name;
  try {
    name = decodeURIComponent(requestPath);
  } catch {
    throw new Refusal(400);
  }
  if (name.includes('\0')) throw new Refusal(400);
  let file = path.join(realRoot, name);
  for (let depth = 0; depth < 2; ++depth) {
    let real;
    try {
      real = await fs.realpath(file);
    } catch {
      throw new Refusal(404);
    }
    const inside = path.relative(realRoot, real);
    if (inside.startsWith('..') || path.isAbsolute(inside)) throw new Refusal(403);
    const info = await fs.stat(real);
    if (info.isDirectory()) {
      file = path.join(real, 'index.html');
      continue;
    }
    if (!info.isFile()) throw new Refusal(403);
    // O_NONBLOCK: should the file have been swapped for a FIFO since, the open does not wait.
    const handle = await fs.open(real, constants.O_RDONLY | constants.O_NONBLOCK | constants.O_NOFOLLOW);
    const opened = await handle.stat();
    if (!opened.isFile()) {
      await handle.close();
      throw new Refusal(403);
    }
    return { handle, info: opened, type: TYPES[path.extname(real)] ?? 'application/octet-stream', real };
  }
  throw new Refusal(404);
}

// Compressed copies by file, encoding, size and modification time.
const compressedCache = new Map();

async function compressed(handle, info, real, encoding) {
  const key = `${encoding}\0${real}`;
  const cached = compressedCache.get(key);
  if (cached && cached.size === info.size && cached.mtimeMs === info.mtimeMs) return cached.bytes;
  const bytes = await ENCODERS[encoding](await handle.readFile());
  compressedCache.set(key, { size: info.size, mtimeMs: info.mtimeMs, bytes });
  return bytes;
}

async function answer(realRoot, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, { Allow: 'GET, HEAD', 'Content-Type': 'text/plain' }).end('only GET and HEAD\n');
    return;
  }
  let opened;
  try {
    opened = await openInside(realRoot, new URL(request.url, 'http://127.0.0.1').pathname);
  } catch (error) {
    const status = error instanceof Refusal ? error.status : 404;
    response.writeHead(status, { 'Content-Type': 'text/plain' }).end(status === 404 ? 'not found\n' : 'refused\n');
    return;
  }
  const { handle, info, type, real } = opened;
  try {
    const extension = path.extname(real);
    const encoding =
      COMPRESSIBLE.has(extension) && info.size <= MAX_COMPRESSED_BYTES
        ? chooseEncoding(request.headers['accept-encoding'])
        : null;
    const version = `${info.size.toString(16)}-${Math.floor(info.mtimeMs).toString(16)}`;
    const etag = `"${version}${encoding ? `-${encoding}` : ''}"`;
    const headers = {
      'Content-Type': type,
      'Cache-Control': 'no-cache',
      ETag: etag,
      'Last-Modified': info.mtime.toUTCString(),
    };
    if (COMPRESSIBLE.has(extension)) headers.Vary = 'Accept-Encoding';
    const ifNoneMatch = request.headers['if-none-match'];
    const ifModifiedSince = Date.parse(request.headers['if-modified-since'] ?? '');
    const unchanged =
      ifNoneMatch !== undefined
        ? etagMatches(ifNoneMatch, etag)
        : !Number.isNaN(ifModifiedSince) && Math.floor(info.mtimeMs / 1000) * 1000 <= ifModifiedSince;
    if (unchanged) {
      response.writeHead(304, headers).end();
      return;
    }
    if (encoding) {
      const bytes = await compressed(handle, info, real, encoding);
      headers['Content-Encoding'] = encoding;
      headers['Content-Length'] = bytes.length;
      response.writeHead(200, headers).end(request.method === 'HEAD' ? undefined : bytes);
      return;
    }
    headers['Content-Length'] = info.size;
    if (request.method === 'HEAD') {
      response.writeHead(200, headers).end();
      return;
    }
    response.writeHead(200, headers);
    const stream = handle.createReadStream({ autoClose: false });
    await new Promise((resolve) => {
      stream.on('error', () => {
        response.destroy();
        resolve();
      });
      stream.on('end', resolve);
      response.on('close', resolve);
      stream.pipe(response);
    });
  } finally {
    await handle.close().catch(() => {});
  }
}

function listen(server, port) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', reject);
      resolve();
    });
  });
}

// Serves `root` until closed; resolves to { server, url } with the address it listens on.
export async function serveFolder(root, port = 0) {
  const realRoot = await fs.realpath(path.resolve(root));
  const server = createServer((request, response) => {
    answer(realRoot, request, response).catch(() => {
      if (!response.headersSent) response.writeHead(500, { 'Content-Type': 'text/plain' }).end('failed\n');
      else response.destroy();
    });
  });
  try {
    await listen(server, port);
  } catch (error) {
    if (error.code !== 'EADDRINUSE' || port === 0) throw error;
    await listen(server, 0);
  }
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

// A port as the command line gives it: decimal digits, 0 to 65535; otherwise null.
export function parsePort(text) {
  if (!/^[0-9]{1,5}$/.test(text)) return null;
  const port = Number(text);
  return port <= 65535 ? port : null;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [root, portText, ...rest] = process.argv.slice(2);
  if (!root || rest.length > 0) {
    console.error('usage: node scripts/web_server.mjs FOLDER [PORT]');
    process.exit(2);
  }
  const port = portText === undefined ? 8000 : parsePort(portText);
  if (port === null) {
    console.error(`web_server: the port must be a decimal number from 0 to 65535, not "${portText}"`);
    process.exit(2);
  }
  try {
    await fs.stat(path.join(root, 'index.html'));
  } catch {
    console.error(`web_server: no index.html in ${root}`);
    process.exit(2);
  }
  try {
    const { url } = await serveFolder(root, port);
    console.log(`Serving ${root} at ${url} (Ctrl+C stops)`);
    console.log(`  ${url}intro.html  ${url}fontdemo.html`);
  } catch (error) {
    console.error(`web_server: cannot listen on 127.0.0.1:${port}: ${error.message}`);
    process.exit(1);
  }
}
