// A static file server for the built pages on 127.0.0.1, for trying them and for their tests.
// As a command: node scripts/web_server.mjs FOLDER [PORT]; a busy or absent port takes a free one.
// Only GET and HEAD of regular files whose real location lies inside FOLDER (a link leading out
// is refused); text and wasm go out compressed (brotli or gzip) to a client that accepts it, and
// every answer carries an ETag and Last-Modified, so a revisit costs a 304. A body is exactly
// as long as its Content-Length says, or the connection is dropped: a file that changes while
// it is sent never puts stray bytes onto a kept-alive connection.
import { createHash } from 'node:crypto';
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
// The compressed copies kept for later requests, all files and encodings together.
const COMPRESSED_CACHE_BYTES = 64 * 1024 * 1024;
// A file rewritten while it was read for compressing is read again, this many times at most.
const READ_ATTEMPTS = 3;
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

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const TIME = '(?<hour>\\d{2}):(?<minute>\\d{2}):(?<second>\\d{2})';
const HTTP_DATES = [
  new RegExp(`^[A-Z][a-z]{2}, (?<day>\\d{2}) (?<month>[A-Z][a-z]{2}) (?<year>\\d{4}) ${TIME} GMT$`),  // IMF-fixdate
  new RegExp(`^[A-Z][a-z]+, (?<day>\\d{2})-(?<month>[A-Z][a-z]{2})-(?<year>\\d{2}) ${TIME} GMT$`),  // RFC 850
  new RegExp(`^[A-Z][a-z]{2} (?<month>[A-Z][a-z]{2}) (?<day>[ \\d]\\d) ${TIME} (?<year>\\d{4})$`),  // asctime
];

// The time in ms that an HTTP date names, in any of the three forms HTTP allows; null for
// anything else (Date.parse would take "9999" or "tomorrow").
export function parseHttpDate(text) {
  for (const form of HTTP_DATES) {
    const parts = form.exec(text ?? '')?.groups;
    if (!parts) continue;
    const month = MONTHS.indexOf(parts.month);
    const [day, hour, minute, second] = [parts.day, parts.hour, parts.minute, parts.second].map(Number);
    let year = Number(parts.year);
    // A two-digit year is the one nearest to now.
    if (parts.year.length === 2) year += 100 * Math.round((new Date().getUTCFullYear() - year) / 100);
    const time = Date.UTC(year, month, day, hour, minute, second);
    const date = new Date(time);
    const valid = month >= 0 && date.getUTCDate() === day && date.getUTCHours() === hour &&
                  date.getUTCMinutes() === minute && date.getUTCSeconds() === second && date.getUTCFullYear() === year;
    return valid ? time : null;
  }
  return null;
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
    return { handle, type: TYPES[path.extname(real)] ?? 'application/octet-stream', real };
  }
  throw new Refusal(404);
}

// The version of an open file: its size and times, and an identity of its content that changes
// with the inode and with every write the clock can tell apart (nanosecond times, ctime too).
async function versionOf(handle) {
  const info = await handle.stat({ bigint: true });
  return {
    size: Number(info.size),
    mtime: info.mtime,
    id: `${info.dev}:${info.ino}:${info.size}:${info.mtimeNs}:${info.ctimeNs}`,
  };
}

class FileChanged extends Error {}

// The whole file as of `version`; throws FileChanged when it was written to while being read.
async function readVersion(handle, version) {
  const bytes = Buffer.alloc(version.size);
  let filled = 0;
  while (filled < bytes.length) {
    const { bytesRead } = await handle.read(bytes, filled, bytes.length - filled, filled);
    if (bytesRead === 0) break;
    filled += bytesRead;
  }
  if (filled !== bytes.length || (await versionOf(handle)).id !== version.id) throw new FileChanged();
  return bytes;
}

// Compressed copies by file version and encoding. A version is compressed once: requests
// that ask for it meanwhile wait for the same compression. The newest copies are kept, up to
// `limit` bytes in all, and only the latest version of each file.
class CompressedCopies {
  constructor(limit) {
    this.limit = limit;
    this.entries = new Map();  // key -> { promise, file, bytes }, least recently used first
    this.latest = new Map();   // encoding and file -> the key of its newest version
    this.kept = 0;
    this.compressions = 0;     // for the tests: how often a file was compressed
  }

  get(handle, real, version, encoding) {
    const file = `${encoding}\0${real}`;
    const key = `${file}\0${version.id}`;
    const found = this.entries.get(key);
    if (found) {
      this.entries.delete(key);
      this.entries.set(key, found);
      return found.promise;
    }
    const entry = { file, bytes: null, promise: null };
    entry.promise = (async () => {
      const content = await readVersion(handle, version);
      ++this.compressions;
      return ENCODERS[encoding](content);
    })();
    this.entries.set(key, entry);
    entry.promise.then(
      (bytes) => this.keep(key, entry, bytes),
      () => this.drop(key, entry),
    );
    return entry.promise;
  }

  keep(key, entry, bytes) {
    if (this.entries.get(key) !== entry) return;
    if (bytes.length > this.limit) {  // sent, not kept, and nothing else goes for it
      this.drop(key, entry);
      return;
    }
    const older = this.latest.get(entry.file);
    if (older !== undefined && older !== key) this.drop(older, this.entries.get(older));
    this.latest.set(entry.file, key);
    entry.bytes = bytes;
    this.kept += bytes.length;
    for (const [oldest, candidate] of this.entries) {
      if (this.kept <= this.limit) break;
      if (candidate.bytes !== null) this.drop(oldest, candidate);
    }
  }

  drop(key, entry) {
    if (entry === undefined || this.entries.get(key) !== entry) return;
    this.entries.delete(key);
    if (this.latest.get(entry.file) === key) this.latest.delete(entry.file);
    if (entry.bytes !== null) this.kept -= entry.bytes.length;
  }
}

// Sends the file's first `size` bytes as the body: exactly that many, or the connection is
// dropped (a file cut short while it is sent), so the next answer on it starts clean.
function sendFile(handle, size, response) {
  response.strictContentLength = true;
  if (size === 0) {
    response.end();
    return Promise.resolve();
  }
  return new Promise((resolve) => {
    const stream = handle.createReadStream({ start: 0, end: size - 1, autoClose: false });
    let sent = 0;
    const drop = () => {
      stream.destroy();
      response.destroy();
      resolve();
    };
    stream.on('data', (chunk) => {
      sent += chunk.length;
    });
    stream.on('error', drop);
    stream.on('end', () => (sent === size ? response.end(resolve) : drop()));
    response.on('close', () => {
      stream.destroy();
      resolve();
    });
    stream.pipe(response, { end: false });
  });
}

async function answer(realRoot, copies, request, response) {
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
  const { handle, type, real } = opened;
  try {
    for (let attempt = 1; ; ++attempt) {
      const version = await versionOf(handle);
      const extension = path.extname(real);
      const encoding =
        COMPRESSIBLE.has(extension) && version.size <= MAX_COMPRESSED_BYTES
          ? chooseEncoding(request.headers['accept-encoding'])
          : null;
      const tag = createHash('sha256').update(version.id).digest('hex').slice(0, 20);
      const etag = `"${tag}${encoding ? `-${encoding}` : ''}"`;
      const headers = {
        'Content-Type': type,
        'Cache-Control': 'no-cache',
        ETag: etag,
        'Last-Modified': version.mtime.toUTCString(),
      };
      if (COMPRESSIBLE.has(extension)) headers.Vary = 'Accept-Encoding';
      const ifNoneMatch = request.headers['if-none-match'];
      // A date that is not one, or one still to come, says nothing about the client's copy.
      let ifModifiedSince = parseHttpDate(request.headers['if-modified-since']);
      if (ifModifiedSince !== null && ifModifiedSince > Date.now()) ifModifiedSince = null;
      const unchanged =
        ifNoneMatch !== undefined
          ? etagMatches(ifNoneMatch, etag)
          : ifModifiedSince !== null && Math.floor(version.mtime.getTime() / 1000) * 1000 <= ifModifiedSince;
      if (unchanged) {
        response.writeHead(304, headers).end();
        return;
      }
      if (encoding) {
        let bytes;
        try {
          bytes = await copies.get(handle, real, version, encoding);
        } catch (error) {
          if (!(error instanceof FileChanged)) throw error;
          if (attempt < READ_ATTEMPTS) continue;
          response.writeHead(503, { 'Content-Type': 'text/plain', 'Retry-After': '1' }).end('the file keeps changing\n');
          return;
        }
        headers['Content-Encoding'] = encoding;
        headers['Content-Length'] = bytes.length;
        response.writeHead(200, headers).end(request.method === 'HEAD' ? undefined : bytes);
        return;
      }
      headers['Content-Length'] = version.size;
      response.writeHead(200, headers);
      if (request.method === 'HEAD') response.end();
      else await sendFile(handle, version.size, response);
      return;
    }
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

// Serves `root` until closed; resolves to { server, url, copies } with the address it listens
// on and its compressed copies (`cacheBytes` at most).
export async function serveFolder(root, port = 0, { cacheBytes = COMPRESSED_CACHE_BYTES } = {}) {
  const realRoot = await fs.realpath(path.resolve(root));
  const copies = new CompressedCopies(cacheBytes);
  const server = createServer((request, response) => {
    answer(realRoot, copies, request, response).catch(() => {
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
  return { server, url: `http://127.0.0.1:${server.address().port}/`, copies };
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
