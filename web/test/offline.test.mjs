// The page installed: Chromium finds nothing that keeps it from installing
// from its manifest; once it has loaded, its service worker keeps the
// page's own files (and only those), so that a reload with the page's
// server gone shows the scene and answers the keys; and a new build of the
// page replaces the kept files at the next load with the server back.
// Each test serves a copy of the built page on a port of its own, and takes
// it off the network by the server's own switch (or stops it); no test
// needs a port back. The judge of what the worker keeps is shown seeing
// the fault of copies of the page whose worker has one fault each.
import assert from 'node:assert/strict';
import { cp, mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { serve } from '../serve.mjs';
import {
  ENGINE, evaluate, fillsViewport, isDownWindow, open, press, start, waitFor, waitForScene,
} from './browser.mjs';

const skip = !ENGINE.reloadsOwnServer && 'this driver cannot reload the page from a stopped server';

let session;
let work;
// Every server a test started, stopped at the end whatever became of it.
const servers = new Set();
before(async () => {
  if (skip) return;
  session = await start();
  work = await mkdtemp(join(tmpdir(), 'shapes-offline-'));
});
after(async () => {
  for (const server of servers) await server.close();
  await session?.close();
  if (work) await rm(work, { recursive: true, force: true });
});

// Serves `dir` on a free port.
async function served(dir) {
  const server = await serve(dir);
  servers.add(server);
  return { ...server, close: () => servers.delete(server) && server.close() };
}

// A copy of the built page in a folder of its own, served: { dir, server }.
// `fault`, [what, replaced], changes its worker: each `what` in sw.js
// becomes `replaced`.
async function servedCopy(name, fault) {
  const dir = join(work, name);
  await cp(process.env.SHAPES_WEB_PAGE, dir, { recursive: true });
  if (fault) {
    const worker = join(dir, 'sw.js');
    const text = await readFile(worker, 'utf8');
    const faulty = text.replace(fault[0], fault[1]);
    assert.notEqual(faulty, text, `sw.js has ${fault[0]}`);
    await writeFile(worker, faulty);
  }
  return { dir, server: await served(dir) };
}

// The names of the files the page's caches keep, each with its query
// string, sorted; none before the service worker controls the page.
function keptNames(t) {
  return evaluate(t, async () => {
    if (!navigator.serviceWorker.controller) return [];
    const found = [];
    for (const key of await caches.keys()) {
      for (const request of await (await caches.open(key)).keys()) {
        const url = new URL(request.url);
        found.push(url.pathname.slice(1) + url.search);
      }
    }
    return found.sort();
  });
}

// Waits until the page's service worker controls it and has kept its
// files: the names of the files kept, sorted.
async function kept(t, count) {
  await waitFor(async () => (await keptNames(t)).length >= count, 10000);
  return keptNames(t);
}

// The text kept for `name`, or '' when none is.
function keptText(t, name) {
  return evaluate(t, `async () => (await caches.match(${JSON.stringify(name)}))?.text() ?? ''`);
}

// Appends `marker` to `name` in `dir`: a next build of that file.
async function mark(dir, name, marker) {
  await writeFile(join(dir, name), `${await readFile(join(dir, name), 'utf8')}${marker}\n`);
}

// What is wrong with what the worker of the page in `dir`, open in `t`,
// keeps: once loaded it must keep exactly the page's own files; requests
// for the worker itself and for index.html with a query string must pass it
// by (a new index.html on the server meanwhile must not be what is kept);
// and a page file fetched after them is kept anew. Once the cache has that
// one, the worker has made the writes of the requests before it too, so
// nothing is judged before a write it would make.
async function keepingFaults(t, dir) {
  const files = await pageFiles(dir);
  const faults = [];
  const first = await kept(t, files.length);
  if (JSON.stringify(first) !== JSON.stringify(files)) {
    faults.push(`once loaded it keeps ${first.join(' ')}, not ${files.join(' ')}`);
  }
  await mark(dir, 'index.html', '<!-- asked with a query -->');
  await mark(dir, 'favicon.svg', '<!-- fetched last -->');
  for (const path of ['sw.js', 'index.html?again', 'favicon.svg']) {
    const status = await evaluate(t, `() => fetch(${JSON.stringify(path)}).then((r) => r.status)`);
    assert.equal(status, 200, `${path} is served`);
  }
  const written = await waitFor(async () =>
    (await keptText(t, 'favicon.svg')).includes('<!-- fetched last -->'), 10000);
  if (!written) faults.push('favicon.svg, fetched with the network on, was not kept anew');
  const after = await keptNames(t);
  if (JSON.stringify(after) !== JSON.stringify(files)) {
    faults.push(`after the other requests it keeps ${after.join(' ')}`);
  }
  if ((await keptText(t, 'index.html')).includes('<!-- asked with a query -->')) {
    faults.push('index.html?again was kept as index.html');
  }
  return faults;
}

// The page's own files: what the build put in its folder, but for the
// service worker itself.
async function pageFiles(dir) {
  return (await readdir(dir)).filter((name) => name !== 'sw.js').sort();
}

async function expectScene(t, where, what) {
  const shown = await waitForScene(t, where);
  assert.ok(shown.ok, `${what}: ${shown.report}`);
}

test('the page installs from its manifest, with its service worker',
  { skip: skip || (!ENGINE.reportsInstallability && 'this driver does not say what keeps a page from installing') },
  async () => {
    const { dir, server } = await servedCopy('installed');
    const t = await open(session, { url: server.url });
    await expectScene(t, fillsViewport, 'online');
    await kept(t, (await pageFiles(dir)).length);
    // Each tab is in a browser context of its own, which Chromium counts as
    // incognito, where nothing installs: that one is the test's, not the page's.
    const errors = (await t.installabilityErrors()).filter((e) => e.errorId !== 'in-incognito');
    assert.deepEqual(errors, [], 'what keeps the page from installing');
    await t.finish();
  });

// Workers with one fault each, and what the judge must say of it.
const FAULTY = [
  ['ignores query strings', ['target.search || ', ''], /index\.html\?again was kept as index\.html/],
  ['keeps the files it is asked for', ['return FILES.indexOf(name) >= 0 ? name : null;', 'return name;'],
    /after the other requests it keeps .*sw\.js/],
];

for (const [what, fault, said] of FAULTY) {
  test(`the judge of what is kept sees a worker that ${what}`, { skip }, async () => {
    const { dir, server } = await servedCopy(what.replace(/ /g, '-'), fault);
    const t = await open(session, { url: server.url });
    await expectScene(t, fillsViewport, 'online');
    const faults = await keepingFaults(t, dir);
    assert.match(faults.join('; '), said);
    await t.finish();
  });
}

test('with its server stopped, a reload shows the scene and the keys work', { skip }, async () => {
  const { dir, server } = await servedCopy('stopped');
  const t = await open(session, { url: server.url });
  await expectScene(t, fillsViewport, 'online');
  assert.deepEqual(await keepingFaults(t, dir), [], 'exactly the page\'s own files are kept');
  await server.close();
  await t.reload();
  await expectScene(t, fillsViewport, 'offline');
  await press(t, 'ArrowDown');
  await expectScene(t, isDownWindow, 'offline, Down');
  await press(t, 'ArrowUp');
  await expectScene(t, fillsViewport, 'offline, Up');
  await t.finish();
});

test('a new build replaces the kept files at the next load with the network on', { skip },
  async () => {
    const { dir, server } = await servedCopy('rebuilt');
    const files = await pageFiles(dir);
    const t = await open(session, { url: server.url });
    await expectScene(t, fillsViewport, 'the first build');
    await kept(t, files.length);
    server.setOffline(true);
    // The next build: another page and another favicon, served once the
    // server is back on the network.
    const page = join(dir, 'index.html');
    await writeFile(page, (await readFile(page, 'utf8'))
      .replace('<head>', '<head>\n<meta name="build" content="next">'));
    await mark(dir, 'favicon.svg', '<!-- next -->');
    server.setOffline(false);
    const build = () => evaluate(t, () =>
      document.querySelector('meta[name=build]')?.content ?? 'first');
    const keptIcon = () => keptText(t, 'favicon.svg');
    await t.reload();
    await expectScene(t, fillsViewport, 'the next build');
    assert.equal(await build(), 'next', 'the next build loads');
    await waitFor(async () => (await keptIcon()).includes('next'), 10000);
    assert.match(await keptIcon(), /<!-- next -->/, 'the next build\'s favicon is kept');
    server.setOffline(true);
    await t.reload();
    await expectScene(t, fillsViewport, 'the next build, offline');
    assert.equal(await build(), 'next', 'the next build starts offline');
    await t.finish();
  });
