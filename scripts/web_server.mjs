// A static file server for the built pages on 127.0.0.1, for trying them and for their tests.
// As a command: node scripts/web_server.mjs FOLDER [PORT]; a busy or absent port takes a free one.
import { createReadStream, statSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.json': 'application/json',
};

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
  const base = path.resolve(root);
  const server = createServer((request, response) => {
    try {
      let file = path.join(base, decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname));
      const inside = path.relative(base, file);
      if (inside.startsWith('..') || path.isAbsolute(inside)) {
        response.writeHead(403).end();
        return;
      }
      if (statSync(file).isDirectory()) file = path.join(file, 'index.html');
      const size = statSync(file).size;
      response.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream',
        'Content-Length': size,
        'Cache-Control': 'no-cache',
      });
      if (request.method === 'HEAD') {
        response.end();
        return;
      }
      createReadStream(file).on('error', () => response.destroy()).pipe(response);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    }
  });
  try {
    await listen(server, port);
  } catch (error) {
    if (error.code !== 'EADDRINUSE' || port === 0) throw error;
    await listen(server, 0);
  }
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [root, port] = process.argv.slice(2);
  if (!root) {
    console.error('usage: node scripts/web_server.mjs FOLDER [PORT]');
    process.exit(2);
  }
  try {
    statSync(path.join(root, 'index.html'));
  } catch {
    console.error(`web_server: no index.html in ${root}`);
    process.exit(2);
  }
  const { url } = await serveFolder(root, port === undefined ? 8000 : Number(port));
  console.log(`Serving ${root} at ${url} (Ctrl+C stops)`);
  console.log(`  ${url}intro.html  ${url}fontdemo.html`);
}
