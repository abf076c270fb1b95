// Serves the built page on 127.0.0.1.
//   node web/serve.mjs DIR [PORT]   prints the page's URL and serves until stopped
// Imported, serve(dir) starts the same server on a free port, which can
// also be taken off the network and put back on it (setOffline).
//
// Only GET and HEAD, and only the page's own kinds of file from DIR itself:
// a request it cannot parse gets 400, another method 405, a path outside
// DIR or of another kind 404. Every response says its length, and a body is
// sent gzipped to a browser that accepts that. A bad request never stops the
// server.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { gzip } from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};
const METHODS = ['GET', 'HEAD'];
const pack = promisify(gzip);

const STATUS_TEXT = { 400: 'bad request\n', 404: 'not found\n', 405: 'method not allowed\n',
  500: 'server error\n' };

// The file a request target names inside `root`, or null when it names none
// the server gives out. Throws on a target that is no URL.
function fileFor(root, target) {
  const path = decodeURIComponent(new URL(target, 'http://localhost').pathname);
  const name = path === '/' ? 'index.html' : path.slice(1);
  if (!TYPES[extname(name)] || name.includes('\0') || name.includes('\\')) return null;
  if (name.split('/').some((part) => part === '..' || part === '')) return null;
  const file = resolve(root, name);
  return file.startsWith(root + sep) ? file : null;
}

// Whether the request's Accept-Encoding takes gzip (with a non-zero weight).
function acceptsGzip(header = '') {
  return header.split(',').some((item) => {
    const [coding, ...params] = item.trim().toLowerCase().split(';').map((s) => s.trim());
    if (coding !== 'gzip' && coding !== '*') return false;
    const q = params.find((p) => p.startsWith('q='));
    return !q || Number(q.slice(2)) > 0;
  });
}

function send(response, status, headers, body) {
  response.writeHead(status, { ...headers, 'Content-Length': body.length });
  response.end(body);
}

function refuse(response, status, headers = {}) {
  send(response, status, { 'Content-Type': 'text/plain; charset=utf-8', ...headers },
    Buffer.from(STATUS_TEXT[status]));
}

async function answer(root, request, response) {
  let file;
  try {
    file = fileFor(root, request.url);
  } catch {
    return refuse(response, 400);
  }
  if (!METHODS.includes(request.method)) {
    return refuse(response, 405, { Allow: METHODS.join(', ') });
  }
  let body;
  try {
    if (!file) throw new Error('not served');
    body = await readFile(file);
  } catch {
    return refuse(response, 404);
  }
  const headers = { 'Content-Type': TYPES[extname(file)], 'Cache-Control': 'no-store',
    Vary: 'Accept-Encoding' };
  if (acceptsGzip(request.headers['accept-encoding'])) {
    headers['Content-Encoding'] = 'gzip';
    body = await pack(body);
  }
  send(response, 200, headers, body);
}

// Resolves to { url, port, close(), setOffline(offline) } once listening;
// rejects with Node's error (code EADDRINUSE for a port in use). While
// offline, the server keeps its port and answers nothing: each connection,
// a kept-alive one too, is closed without a byte, as a network that is down
// leaves a browser.
export function serve(dir, port = 0) {
  const root = resolve(dir);
  let offline = false;
  const server = createServer((request, response) => {
    if (offline) {
      request.socket.destroy();
      return;
    }
    answer(root, request, response).catch(() => {
      if (!response.headersSent) refuse(response, 500);
      else response.destroy();
    });
  });
  // Requests that are not HTTP at all: a 400 with its length, then the
  // connection closes.
  server.on('clientError', (error, socket) => {
    if (socket.writable && !socket.bytesWritten) {
      const text = STATUS_TEXT[400];
      socket.end(`HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\n` +
        `Content-Length: ${text.length}\r\nConnection: close\r\n\r\n${text}`);
    } else {
      socket.destroy();
    }
  });
  server.on('connection', (socket) => {
    if (offline) socket.destroy();
  });
  return new Promise((resolveServer, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', reject);
      const { port: bound } = server.address();
      resolveServer({
        url: `http://127.0.0.1:${bound}/`,
        port: bound,
        close: () => new Promise((done) => {
          server.close(done);
          server.closeAllConnections();
        }),
        setOffline: (value) => {
          offline = value;
          if (offline) server.closeAllConnections();
        },
      });
    });
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [dir, portText = '0', ...rest] = process.argv.slice(2);
  const port = Number(portText);
  if (!dir || rest.length || !/^\d+$/.test(portText) || port > 65535) {
    console.error('usage: node serve.mjs DIR [PORT]   (PORT 0 to 65535; 0 for a free one)');
    process.exit(2);
  }
  try {
    const { url } = await serve(dir, port);
    console.log(`serving ${dir} at ${url} (Ctrl+C stops)`);
  } catch (e) {
    console.error(e.code === 'EADDRINUSE' ? `port ${port} is in use on 127.0.0.1`
      : e.code === 'EACCES' ? `no permission to listen on port ${port}`
      : `cannot serve on port ${port}: ${e.message}`);
    process.exit(1);
  }
}
