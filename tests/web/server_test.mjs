// The pages' server (scripts/web_server.mjs) on a small folder of its own: compressed answers
// that decode to the file, 304 for a client that has the file, and what it must refuse (links
// leading out, a FIFO, other methods, ports that are not decimal numbers).
//
//   node tests/web/server_test.mjs
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, utimesSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import zlib from 'node:zlib';

import { serveFolder } from '../../scripts/web_server.mjs';

const serverScript = fileURLToPath(new URL('../../scripts/web_server.mjs', import.meta.url));
const workDir = mkdtempSync(path.join(tmpdir(), 'vkr-server-test-'));
const site = path.join(workDir, 'site');
// Repetitive enough that every encoding makes it smaller.
const pageText = `<!doctype html><title>page</title>${'<p>the intro and the font demo</p>\n'.repeat(200)}`;
let served;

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
});

after(() => {
  served?.server.close();
  rmSync(workDir, { recursive: true, force: true });
});

// One request: status, headers and the body as received (not decoded).
function fetchRaw(urlPath, { method = 'GET', headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const req = request(new URL(urlPath, served.url), { method, headers, agent: false }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () =>
        resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }),
      );
    });
    req.setTimeout(5000, () => req.destroy(new Error(`${method} ${urlPath}: no answer in 5 s`)));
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
