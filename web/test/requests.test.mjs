// No request outlives its test (requests.mjs): a table of tests, each run
// by node's test runner on its own with a server of its own, one that
// answers at once and one that never does. A test that leaves a request
// running fails with its name and the request's, whether or not anything
// would have caught the request later. And the WebKit tests' proxy, closed
// with the tab while the browser waits for a file, leaves no fetch of its
// own running to fail once the page's server stops.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { createServer, get } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';

import { instrumentingProxy } from './proxy.mjs';

const run = promisify(execFile);
const REQUESTS = new URL('requests.mjs', import.meta.url).href;

// A test file whose one test, `name`, runs `body` with get(path), a
// request to its server.
const testFile = (name, body) => `
import { createServer } from 'node:http';
import { after, test } from 'node:test';
import { cancel, request } from '${REQUESTS}';
const server = createServer((asked, answer) => asked.url === '/now' && answer.end('now'));
await new Promise((done) => server.listen(0, '127.0.0.1', done));
const url = (path) => 'http://127.0.0.1:' + server.address().port + path;
const get = (path) => request('GET ' + url(path), (signal) => fetch(url(path), { signal }).then((r) => r.text()));
after(() => { server.closeAllConnections(); server.close(); });
test(${JSON.stringify(name)}, async () => { ${body} });
`;

const LEFT = (name) => new RegExp(`test "${name}" ended with 1 request\\(s\\) still running: ` +
  'GET http://127\\.0\\.0\\.1:\\d+/never');
// A test, what it does, and what its run must say (null: it passes).
const CASES = [
  ['awaits its request', 'await get("/now");', null],
  ['leaves a request running', 'get("/never").catch(() => {});', LEFT('leaves a request running')],
  ['leaves a request running that nothing catches', 'get("/never");',
    LEFT('leaves a request running that nothing catches')],
  ['cancels its request before it ends',
    'const asked = get("/never"); await cancel(); await asked.catch(() => {});', null],
];

let work;
before(async () => (work = await mkdtemp(join(tmpdir(), 'shapes-requests-'))));
after(() => rm(work, { recursive: true, force: true }));

for (const [name, body, said] of CASES) {
  test(`a test that ${name} ${said ? 'fails, naming it' : 'passes'}`, async () => {
    const file = join(work, `${name.replace(/ /g, '-')}.test.mjs`);
    await writeFile(file, testFile(name, body));
    // The test runner that runs this file tells its own children so in the
    // environment; this run is a runner of its own.
    const env = { ...process.env };
    delete env.NODE_TEST_CONTEXT;
    const { status, output } = await run(process.execPath, ['--test', '--test-reporter=tap', file],
      { env, timeout: 60000 }).then(({ stdout }) => ({ status: 0, output: stdout }),
      (e) => ({ status: e.code, output: `${e.stdout}${e.stderr}` }));
    if (!said) {
      assert.equal(status, 0, output);
      assert.match(output, new RegExp(`\\nok 1 - ${name}\\n`));
      return;
    }
    assert.equal(status, 1, output);
    assert.match(output, new RegExp(`\\nnot ok 1 - ${name}\\n`), output);
    assert.match(output, said, output);
    assert.doesNotMatch(output, /asynchronous activity after the test ended/, output);
  });
}

test('the proxy closed while the browser waits for a file stops fetching it', async () => {
  // The page's server, which takes the proxy's request and never answers.
  let asked = null;
  const page = createServer((request) => (asked = request));
  await new Promise((done) => page.listen(0, '127.0.0.1', done));
  try {
    const proxy = await instrumentingProxy(`http://127.0.0.1:${page.address().port}`);
    const browser = get(`${proxy.url}favicon.svg`).on('error', () => {});
    const closed = new Promise((done) => browser.once('close', done));
    await waitUntil(() => asked !== null);
    await proxy.close();
    // Without the cancel, the fetch would end only when the server stops.
    await waitUntil(() => asked.socket.destroyed, 'the proxy\'s fetch still runs after it closed');
    await closed;
  } finally {
    page.closeAllConnections();
    await new Promise((done) => page.close(done));
  }
});

// Polls `probe` until it is true; fails with `what` after 10 s.
async function waitUntil(probe, what = 'the page\'s server was never asked') {
  for (const end = Date.now() + 10000; !probe();) {
    assert.ok(Date.now() < end, what);
    await new Promise((done) => setTimeout(done, 20));
  }
}
