// The page's server, spoken to over raw sockets: what each request gets,
// and that it goes on serving after every one of them.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { gunzipSync } from 'node:zlib';

import { serve } from '../serve.mjs';

const SERVER = fileURLToPath(new URL('../serve.mjs', import.meta.url));

// A page folder beside a file that must never be served.
const PAGE = '<!doctype html><title>page</title>' + 'x'.repeat(2000);
const SCRIPT = 'console.log(1);\n';
let top;
let server;
before(async () => {
  top = await mkdtemp(join(tmpdir(), 'shapes-serve-'));
  await mkdir(join(top, 'page'));
  await writeFile(join(top, 'page', 'index.html'), PAGE);
  await writeFile(join(top, 'page', 'index.js'), SCRIPT);
  await writeFile(join(top, 'page', 'notes.txt'), 'not a page file\n');
  await writeFile(join(top, 'secret.html'), 'secret\n');
  server = await serve(join(top, 'page'));
});
after(async () => {
  await server?.close();
  await rm(top, { recursive: true, force: true });
});

// Sends `raw` as it stands and reads until the server closes the
// connection: { status, headers, body } of the first response.
function exchange(port, raw) {
  return new Promise((resolve, reject) => {
    const socket = connect(port, '127.0.0.1');
    const chunks = [];
    socket.setTimeout(5000, () => socket.destroy(new Error(`no answer to ${JSON.stringify(raw)}`)));
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', reject);
    socket.on('close', () => {
      const all = Buffer.concat(chunks);
      const end = all.indexOf('\r\n\r\n');
      if (end < 0) return reject(new Error(`no response to ${JSON.stringify(raw)}: ${all}`));
      const [statusLine, ...lines] = all.subarray(0, end).toString('latin1').split('\r\n');
      const headers = {};
      for (const line of lines) {
        const colon = line.indexOf(':');
        headers[line.slice(0, colon).trim().toLowerCase()] = line.slice(colon + 1).trim();
      }
      resolve({ status: Number(statusLine.split(' ')[1]), headers, body: all.subarray(end + 4) });
    });
    socket.write(raw);
  });
}

const request = (line, headers = []) =>
  [line, 'Host: 127.0.0.1', 'Connection: close', ...headers, '', ''].join('\r\n');

// Each request, what it gets, and what its body must be (null: not
// checked beyond its length).
const CASES = [
  ['the page', request('GET / HTTP/1.1'), 200, PAGE],
  ['a file by name', request('GET /index.js HTTP/1.1'), 200, SCRIPT],
  ['a query is ignored', request('GET /index.js?v=2 HTTP/1.1'), 200, SCRIPT],
  ['an absolute target', request('GET http://127.0.0.1/index.js HTTP/1.1'), 200, SCRIPT],
  ['HTTP/1.0', 'GET / HTTP/1.0\r\n\r\n', 200, PAGE],
  ['HEAD: the headers alone', request('HEAD / HTTP/1.1'), 200, ''],
  ['a missing file', request('GET /missing.js HTTP/1.1'), 404, null],
  ['a kind of file the page has none of', request('GET /notes.txt HTTP/1.1'), 404, null],
  ['a way out by dots', request('GET /../secret.html HTTP/1.1'), 404, null],
  ['a way out by escaped dots', request('GET /%2e%2e/secret.html HTTP/1.1'), 404, null],
  ['a way out by an escaped slash', request('GET /..%2fsecret.html HTTP/1.1'), 404, null],
  ['a way out by a backslash', request('GET /..%5csecret.html HTTP/1.1'), 404, null],
  ['a NUL in the path', request('GET /index.js%00.html HTTP/1.1'), 404, null],
  ['an absolute path in the path', request(`GET /${encodeURIComponent(SERVER)} HTTP/1.1`), 404, null],
  ['a target that is no URL', request('GET http://[/ HTTP/1.1'), 400, null],
  ['a host with a bad port', request('GET //a:b/ HTTP/1.1'), 400, null],
  ['a broken escape', request('GET /%E0%A4%A.js HTTP/1.1'), 400, null],
  ['POST', request('POST / HTTP/1.1', ['Content-Length: 0']), 405, null],
  ['DELETE', request('DELETE /index.js HTTP/1.1'), 405, null],
  ['TRACE', request('TRACE / HTTP/1.1'), 405, null],
  ['PUT with a body', request('PUT /index.js HTTP/1.1', ['Content-Length: 3']) + 'abc', 405, null],
  ['no HTTP at all', 'hello\r\n\r\n', 400, null],
  ['a header without a colon', 'GET / HTTP/1.1\r\nHost 1\r\n\r\n', 400, null],
];

for (const [what, raw, status, body] of CASES) {
  test(`${what}: ${status}, and the server goes on`, async () => {
    const got = await exchange(server.port, raw);
    assert.equal(got.status, status, `${JSON.stringify(raw)}: ${got.body}`);
    if (raw.startsWith('HEAD')) {
      assert.equal(got.headers['content-length'], String(Buffer.byteLength(PAGE)));
    } else {
      assert.equal(got.headers['content-length'], String(got.body.length));
    }
    if (body !== null) assert.equal(got.body.toString(), body);
    if (status === 405) assert.equal(got.headers.allow, 'GET, HEAD');
    if (status !== 200) assert.doesNotMatch(got.body.toString(), /secret|\/|at /, 'nothing leaks');
    const next = await exchange(server.port, request('GET /index.js HTTP/1.1'));
    assert.equal(next.status, 200);
    assert.equal(next.body.toString(), SCRIPT);
  });
}

// Which Accept-Encoding headers get a gzipped body.
const ENCODINGS = [
  ['gzip', true],
  ['gzip, deflate, br', true],
  ['br;q=1.0, gzip;q=0.8', true],
  ['*', true],
  ['GZIP', true],
  ['gzip;q=0', false],
  ['br', false],
  ['identity', false],
  [null, false],
];

for (const [accepted, packed] of ENCODINGS) {
  test(`Accept-Encoding ${accepted}: ${packed ? 'gzipped' : 'as it is'}, with its length`, async () => {
    const headers = accepted === null ? [] : [`Accept-Encoding: ${accepted}`];
    const got = await exchange(server.port, request('GET / HTTP/1.1', headers));
    assert.equal(got.status, 200);
    assert.equal(got.headers['content-length'], String(got.body.length));
    assert.equal(got.headers.vary, 'Accept-Encoding');
    if (packed) {
      assert.equal(got.headers['content-encoding'], 'gzip');
      assert.ok(got.body.length < Buffer.byteLength(PAGE), 'smaller than the file');
      assert.equal(gunzipSync(got.body).toString(), PAGE);
    } else {
      assert.equal(got.headers['content-encoding'], undefined);
      assert.equal(got.body.toString(), PAGE);
    }
  });
}

test('HEAD says the length GET sends, gzipped too', async () => {
  const gzip = ['Accept-Encoding: gzip'];
  const head = await exchange(server.port, request('HEAD / HTTP/1.1', gzip));
  const get = await exchange(server.port, request('GET / HTTP/1.1', gzip));
  assert.equal(head.body.length, 0);
  assert.equal(head.headers['content-length'], String(get.body.length));
  assert.equal(head.headers['content-encoding'], 'gzip');
});

test('several requests on one connection are each answered', async () => {
  const keep = (path) => `GET ${path} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n`;
  const got = await exchange(server.port,
    keep('/index.js') + keep('http://[/') + request('GET /index.js HTTP/1.1'));
  const text = got.body.toString();
  assert.equal(got.status, 200);
  assert.match(text, /HTTP\/1\.1 400/);
  assert.match(text, /HTTP\/1\.1 200/);
});

// The command line: runs serve.mjs with `args`; its status and what it
// printed, once it ended or printed its URL.
function runServer(args) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [SERVER, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    const timer = setTimeout(() => child.kill(), 10000);
    child.stdout.on('data', (d) => {
      stdout += d;
      if (stdout.includes('\n')) child.kill();
    });
    child.stderr.on('data', (d) => (stderr += d));
    child.on('close', (status) => {
      clearTimeout(timer);
      resolve({ status, stdout, stderr });
    });
  });
}

test('a port in use: one line that names it, and status 1', async () => {
  const got = await runServer([join(top, 'page'), String(server.port)]);
  assert.equal(got.status, 1, got.stderr);
  assert.equal(got.stderr, `port ${server.port} is in use on 127.0.0.1\n`);
  assert.equal(got.stdout, '');
});

const USAGE = 'usage: node serve.mjs DIR [PORT]   (PORT 0 to 65535; 0 for a free one)\n';

for (const args of [[], ['dir', 'abc'], ['dir', '-1'], ['dir', '70000'], ['dir', '80', 'more']]) {
  test(`command line ${JSON.stringify(args)}: the usage, and status 2`, async () => {
    const got = await runServer(args);
    assert.equal(got.status, 2);
    assert.equal(got.stderr, USAGE);
  });
}

test('a free port: the URL it serves at', async () => {
  const got = await runServer([join(top, 'page')]);
  assert.match(got.stdout, /^serving .* at http:\/\/127\.0\.0\.1:\d+\/ \(Ctrl\+C stops\)\n$/);
  assert.equal(got.stderr, '');
});

// Sends a request on a connection that stays open and waits for its
// answer: the socket, still open, to send on again.
function keptAlive(port) {
  return new Promise((resolve, reject) => {
    const socket = connect(port, '127.0.0.1');
    socket.on('error', reject);
    socket.once('data', () => resolve(socket));
    socket.write(['GET / HTTP/1.1', 'Host: 127.0.0.1', '', ''].join('\r\n'));
  });
}

test('offline, the server keeps its port and answers nothing, kept-alive connections included;' +
  ' back online it serves again', async () => {
  const switched = await serve(join(top, 'page'));
  try {
    const open = await keptAlive(switched.port);
    const closed = new Promise((resolve) => open.on('close', resolve));
    switched.setOffline(true);
    await closed;
    await assert.rejects(exchange(switched.port, request('GET / HTTP/1.1')), /no response/);
    switched.setOffline(false);
    const got = await exchange(switched.port, request('GET / HTTP/1.1'));
    assert.equal(got.status, 200);
    assert.equal(got.body.toString(), PAGE);
  } finally {
    await switched.close();
  }
});
