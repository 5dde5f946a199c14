// The pages' server (scripts/web_server.mjs) on a small folder of its own: compressed answers
// that decode to the file, 304 for a client that has the file, bodies exactly as long as they
// say on kept-alive connections while files change, one compression per file version, and what
// it must refuse (links leading out, a FIFO, other methods, ports that are not decimal numbers).
//
//   node tests/host/web/server_test.mjs
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import {
  appendFileSync, mkdirSync, mkdtempSync, rmSync, symlinkSync, truncateSync, utimesSync, writeFileSync,
} from 'node:fs';
import { Agent, request } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import zlib from 'node:zlib';

import { serveFolder } from '../../../scripts/web_server.mjs';

const serverScript = fileURLToPath(new URL('../../../scripts/web_server.mjs', import.meta.url));
const workDir = mkdtempSync(path.join(tmpdir(), 'vkr-server-test-'));
const site = path.join(workDir, 'site');
// Repetitive enough that every encoding makes it smaller.
const pageText = `<!doctype html><title>page</title>${'<p>the intro and the font demo</p>\n'.repeat(200)}`;
let served;
// Requests one after another share one connection, as a browser's do.
const agent = new Agent({ keepAlive: true });

before(async () => {
  mkdirSync(path.join(site, 'sub'), { recursive: true });
  writeFileSync(path.join(site, 'index.html'), pageText);
  writeFileSync(path.join(site, 'sub', 'index.html'), 'sub\n');
  writeFileSync(path.join(site, 'picture.png'), Buffer.from([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]));
  writeFileSync(path.join(workDir, 'secret.txt'), 'outside the site\n');
  symlinkSync(path.join(workDir, 'secret.txt'), path.join(site, 'out.txt'));
  symlinkSync('..', path.join(site, 'parent'));
  symlinkSync('index.html', path.join(site, 'inside.html'));
  execFileSync('mkfifo', [path.join(site, 'fifo.js')]);
  served = await serveFolder(site);
  // A loaded machine may pause between two requests for longer than the 5 s default.
  served.server.keepAliveTimeout = 120000;
});

after(() => {
  agent.destroy();
  served?.server.close();
  rmSync(workDir, { recursive: true, force: true });
});

// One request: status, headers, the body as received (not decoded), whether it came whole
// and on a connection used before. `whileSending` runs once the first part of the body is in,
// before the rest is read.
function fetchRaw(urlPath, { method = 'GET', headers = {}, server = served, whileSending } = {}) {
  return new Promise((resolve, reject) => {
    const req = request(new URL(urlPath, server.url), { method, headers, agent }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => {
        chunks.push(chunk);
        if (whileSending && chunks.length === 1) {
          response.pause();
          whileSending();
          response.resume();
        }
      });
      response.on('close', () =>
        resolve({
          status: response.statusCode,
          headers: response.headers,
          body: Buffer.concat(chunks),
          complete: response.complete,
          reused: req.reusedSocket,
        }),
      );
      response.on('error', () => {});  // a dropped connection: `complete` tells
    });
    req.setTimeout(30000, () => req.destroy(new Error(`${method} ${urlPath}: no answer in 30 s`)));
    req.on('error', reject);
    req.end();
  });
}

const DECODERS = { gzip: zlib.gunzipSync, br: zlib.brotliDecompressSync, identity: (bytes) => bytes };

test('sends the encoding the client accepts, and the body decodes to the file', async () => {
  const cases = [
    { accept: 'gzip, deflate', encoding: 'gzip' },
    { accept: 'gzip, deflate, br', encoding: 'br' },
    { accept: 'br;q=0, gzip;q=0.5', encoding: 'gzip' },
    { accept: '*', encoding: 'br' },
    { accept: 'gzip;q=0, br;q=0', encoding: 'identity' },
    { accept: undefined, encoding: 'identity' },
  ];
  for (const { accept, encoding } of cases) {
    const headers = accept === undefined ? {} : { 'Accept-Encoding': accept };
    const answer = await fetchRaw('/index.html', { headers });
    assert.equal(answer.status, 200, `Accept-Encoding: ${accept}`);
    assert.equal(answer.headers['content-encoding'] ?? 'identity', encoding, `Accept-Encoding: ${accept}`);
    assert.equal(Number(answer.headers['content-length']), answer.body.length);
    assert.equal(DECODERS[encoding](answer.body).toString(), pageText, `Accept-Encoding: ${accept}`);
    if (encoding !== 'identity') assert.ok(answer.body.length < pageText.length / 4);
  }
  const picture = await fetchRaw('/picture.png', { headers: { 'Accept-Encoding': 'gzip' } });
  assert.equal(picture.headers['content-encoding'], undefined, 'a PNG is compressed already');
  const head = await fetchRaw('/index.html', { method: 'HEAD', headers: { 'Accept-Encoding': 'gzip' } });
  assert.equal(head.status, 200);
  assert.equal(head.body.length, 0);
  assert.equal(head.headers['content-encoding'], 'gzip');
});

// An IMF-fixdate ("Sun, 06 Nov 1994 08:49:37 GMT") in the two older forms HTTP allows.
function rfc850(date) {
  const [, day, month, year, time] = /^\w+, (\d+) (\w+) \d\d(\d\d) (\S+) GMT$/.exec(date);
  const weekday = new Date(date).toLocaleDateString('en-US', { weekday: 'long', timeZone: 'UTC' });
  return `${weekday}, ${day}-${month}-${year} ${time} GMT`;
}
function asctime(date) {
  const [, weekday, day, month, year, time] = /^(\w+), (\d+) (\w+) (\d+) (\S+) GMT$/.exec(date);
  return `${weekday} ${month} ${String(Number(day)).padStart(2, ' ')} ${time} ${year}`;
}

test('answers 304 to a client whose copy is current, and 200 once the file changed', async () => {
  const first = await fetchRaw('/index.html', { headers: { 'Accept-Encoding': 'gzip' } });
  const { etag } = first.headers;
  const lastModified = first.headers['last-modified'];
  assert.ok(etag, 'an ETag');
  assert.ok(lastModified, 'a Last-Modified');
  const cases = [
    { headers: { 'If-None-Match': etag, 'Accept-Encoding': 'gzip' }, status: 304 },
    { headers: { 'If-None-Match': `"other", W/${etag}`, 'Accept-Encoding': 'gzip' }, status: 304 },
    { headers: { 'If-None-Match': etag }, status: 200, why: 'another encoding is another ETag' },
    { headers: { 'If-None-Match': '"other"', 'If-Modified-Since': lastModified }, status: 200 },
    { headers: { 'If-Modified-Since': lastModified }, status: 304 },
    { headers: { 'If-Modified-Since': 'Thu, 01 Jan 1970 00:00:00 GMT' }, status: 200 },
    { headers: { 'If-Modified-Since': rfc850(lastModified) }, status: 304, why: 'the RFC 850 form' },
    { headers: { 'If-Modified-Since': asctime(lastModified) }, status: 304, why: 'the asctime form' },
    { headers: { 'If-Modified-Since': new Date(Date.now() + 86400000).toUTCString() }, status: 200, why: 'tomorrow' },
    { headers: { 'If-Modified-Since': '9999' }, status: 200, why: 'not an HTTP date' },
    { headers: { 'If-Modified-Since': 'Fri, 31 Dec 9999 23:59:59 GMT' }, status: 200, why: 'in the future' },
    { headers: { 'If-Modified-Since': 'Sat, 31 Feb 2026 00:00:00 GMT' }, status: 200, why: 'no such day' },
    { headers: { 'If-Modified-Since': 'tomorrow' }, status: 200 },
  ];
  for (const { headers, status, why } of cases) {
    const answer = await fetchRaw('/index.html', { headers });
    assert.equal(answer.status, status, `${JSON.stringify(headers)} ${why ?? ''}`);
    if (status === 304) assert.equal(answer.body.length, 0);
  }
  writeFileSync(path.join(site, 'index.html'), `${pageText}changed\n`);
  const later = new Date(Date.parse(lastModified) + 5000);
  utimesSync(path.join(site, 'index.html'), later, later);
  const changed = await fetchRaw('/index.html', { headers: { 'If-None-Match': etag, 'Accept-Encoding': 'gzip' } });
  assert.equal(changed.status, 200);
  assert.notEqual(changed.headers.etag, etag);
  assert.equal(zlib.gunzipSync(changed.body).toString(), `${pageText}changed\n`);
  writeFileSync(path.join(site, 'index.html'), pageText);
});

test('a body is as long as its Content-Length while the file grows or shrinks, on a kept-alive connection', async () => {
  // Larger than what the kernel's socket buffers can hold: the file changes mid-stream.
  const size = 32 * 1024 * 1024;
  const content = Buffer.alloc(size);
  for (let i = 0; i < size; ++i) content[i] = (i * 7 + (i >> 12)) & 0xff;
  const file = path.join(site, 'large.png');
  const next = async (why) => {
    const answer = await fetchRaw('/index.html');
    assert.equal(answer.status, 200, why);
    assert.equal(answer.body.toString(), pageText, why);
    return answer;
  };
  await next('before');

  writeFileSync(file, content);
  const grown = await fetchRaw('/large.png', { whileSending: () => appendFileSync(file, Buffer.alloc(1 << 20, 0x55)) });
  assert.equal(Number(grown.headers['content-length']), size);
  assert.ok(grown.complete, 'the body came whole');
  assert.ok(grown.body.equals(content), `${grown.body.length} bytes, not the ${size} of the file as it was`);
  const afterGrown = await next('the answer after a file that grew');
  assert.ok(afterGrown.reused, 'on the same connection');

  writeFileSync(file, content);
  const shrunk = await fetchRaw('/large.png', { whileSending: () => truncateSync(file, 1 << 20) });
  assert.equal(Number(shrunk.headers['content-length']), size);
  assert.ok(!shrunk.complete, 'a short body ends with the connection');
  assert.ok(shrunk.body.length < size, `${shrunk.body.length} bytes`);
  await next('the answer after a file that shrank');
  rmSync(file);
});

test('compresses a file version once for every request that asks for it, and keeps a bounded number', async () => {
  // Varied enough that brotli takes a while over it.
  const lines = Array.from({ length: 60000 }, (_, i) => `const value${i} = ${(i * 2654435761) % 1000003};\n`);
  const file = path.join(site, 'large.js');
  const askSix = async (text) => {
    const before = served.copies.compressions;
    const answers = await Promise.all(
      Array.from({ length: 6 }, () => fetchRaw('/large.js', { headers: { 'Accept-Encoding': 'br' } })),
    );
    for (const answer of answers) {
      assert.equal(answer.headers['content-encoding'], 'br');
      assert.equal(zlib.brotliDecompressSync(answer.body).toString(), text);
    }
    assert.equal(served.copies.compressions - before, 1, 'compressions of one version for six requests');
  };
  writeFileSync(file, lines.join(''));
  await askSix(lines.join(''));
  // The same size, rewritten: another version.
  const changed = lines.slice().reverse().join('');
  writeFileSync(file, changed);
  const later = new Date(Date.now() + 5000);
  utimesSync(file, later, later);
  await askSix(changed);
  rmSync(file);

  // With room for one copy: the one asked for last stays, a copy larger than the room never.
  const small = await serveFolder(site, 0, { cacheBytes: 3000 });
  try {
    writeFileSync(path.join(site, 'a.txt'), lines.slice(0, 400).join(''));
    writeFileSync(path.join(site, 'b.txt'), lines.slice(400, 800).join(''));
    writeFileSync(path.join(site, 'c.txt'), lines.slice(0, 4000).join(''));
    const order = ['/a.txt', '/a.txt', '/b.txt', '/b.txt', '/a.txt', '/c.txt', '/c.txt', '/a.txt'];
    const compressed = [];
    for (const name of order) {
      const before = small.copies.compressions;
      const answer = await fetchRaw(name, { server: small, headers: { 'Accept-Encoding': 'gzip' } });
      assert.equal(answer.status, 200);
      compressed.push(small.copies.compressions - before);
    }
    assert.deepEqual(compressed, [1, 0, 1, 0, 1, 1, 1, 0]);
    assert.ok(small.copies.kept <= 3000);
  } finally {
    small.server.close();
    for (const name of ['a.txt', 'b.txt', 'c.txt']) rmSync(path.join(site, name));
  }
});

test('serves only regular files inside its folder by their real location, only to GET and HEAD', async () => {
  const cases = [
    { path: '/out.txt', status: 403, why: 'a link leading out of the folder' },
    { path: '/parent/secret.txt', status: 403, why: 'a link to a folder outside' },
    { path: '/%2e%2e/secret.txt', status: 404, why: 'an encoded .. is the folder itself' },
    { path: '/sub/..%2f..%2fsecret.txt', status: 403, why: 'encoded slashes leading out' },
    { path: '/fifo.js', status: 403, why: 'a FIFO, never opened' },
    { path: '/missing.html', status: 404 },
    { path: '/%zz', status: 400, why: 'a broken escape' },
    { path: '/index.html%00.png', status: 400, why: 'a NUL byte' },
    { path: '/inside.html', status: 200, why: 'a link inside the folder' },
    { path: '/sub/', status: 200, why: "a folder's index.html" },
    { path: '/index.html', method: 'POST', status: 405 },
    { path: '/index.html', method: 'DELETE', status: 405 },
    { path: '/index.html', method: 'PUT', status: 405 },
    { path: '/index.html', method: 'OPTIONS', status: 405 },
  ];
  for (const { path: urlPath, method = 'GET', status, why } of cases) {
    const answer = await fetchRaw(urlPath, { method });
    assert.equal(answer.status, status, `${method} ${urlPath} (${why ?? ''})`);
    assert.ok(!answer.body.toString().includes('outside the site'), `${method} ${urlPath}`);
    if (status === 405) assert.equal(answer.headers.allow, 'GET, HEAD');
  }
  // The FIFO asked for by many clients at once holds nothing up.
  const many = await Promise.all(Array.from({ length: 8 }, () => fetchRaw('/fifo.js')));
  assert.deepEqual(many.map((answer) => answer.status), Array(8).fill(403));
  assert.equal((await fetchRaw('/index.html')).status, 200);
});

test('refuses a port that is not a decimal number with one line', () => {
  for (const port of ['abc', '0x50', '80.0', '1e3', '-1', '65536', ' 80', '']) {
    const result = spawnSync(process.execPath, [serverScript, site, port], { encoding: 'utf8', timeout: 10000 });
    assert.equal(result.status, 2, `port ${JSON.stringify(port)}: ${result.stderr}`);
    assert.equal(result.stdout, '', `port ${JSON.stringify(port)}`);
    const lines = result.stderr.trimEnd().split('\n');
    assert.equal(lines.length, 1, `port ${JSON.stringify(port)}: ${result.stderr}`);
    assert.match(lines[0], /^web_server: the port must be a decimal number/);
  }
});
