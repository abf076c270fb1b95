// The page installed: Chromium finds nothing that keeps it from installing
// from its manifest; once it has loaded, its service worker keeps the
// page's own files (and only those), so that a reload with the page's
// server gone shows the scene and answers the keys; and a new build of the
// page replaces the kept files at the next load with the server back.
// Each test serves a copy of the built page on a port of its own, which it
// stops and starts again.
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

// Serves `dir` on `port` (0 for a free one).
async function served(dir, port = 0) {
  const server = await serve(dir, port);
  servers.add(server);
  return { ...server, close: () => servers.delete(server) && server.close() };
}

// A copy of the built page in a folder of its own, served: { dir, server }.
async function servedCopy(name) {
  const dir = join(work, name);
  await cp(process.env.SHAPES_WEB_PAGE, dir, { recursive: true });
  return { dir, server: await served(dir) };
}

// Waits until the page's service worker controls it and has kept its
// files: the names of the files kept, sorted.
async function kept(t, count) {
  const names = () => evaluate(t, async () => {
    if (!navigator.serviceWorker.controller) return [];
    const found = [];
    for (const key of await caches.keys()) {
      for (const request of await (await caches.open(key)).keys()) {
        found.push(new URL(request.url).pathname.slice(1));
      }
    }
    return found.sort();
  });
  await waitFor(async () => (await names()).length >= count, 10000);
  return names();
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

test('with its server stopped, a reload shows the scene and the keys work', { skip }, async () => {
  const { dir, server } = await servedCopy('stopped');
  const files = await pageFiles(dir);
  const t = await open(session, { url: server.url });
  await expectScene(t, fillsViewport, 'online');
  assert.deepEqual(await kept(t, files.length), files, 'the page\'s own files are kept');
  // Requests for anything else pass the worker by.
  await evaluate(t, () => Promise.all(['sw.js', 'index.html?again'].map((path) =>
    fetch(path).then((r) => r.status))));
  assert.deepEqual(await kept(t, files.length), files, 'and only those');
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
    const { port } = server;
    await server.close();
    // The next build: another page and another favicon.
    const page = join(dir, 'index.html');
    await writeFile(page, (await readFile(page, 'utf8'))
      .replace('<head>', '<head>\n<meta name="build" content="next">'));
    const icon = join(dir, 'favicon.svg');
    await writeFile(icon, `${await readFile(icon, 'utf8')}<!-- next -->\n`);
    const next = await served(dir, port);
    const build = () => evaluate(t, () =>
      document.querySelector('meta[name=build]')?.content ?? 'first');
    const keptIcon = () => evaluate(t, async () => (await caches.match('favicon.svg'))?.text() ?? '');
    await t.reload();
    await expectScene(t, fillsViewport, 'the next build');
    assert.equal(await build(), 'next', 'the next build loads');
    await waitFor(async () => (await keptIcon()).includes('next'), 10000);
    assert.match(await keptIcon(), /<!-- next -->/, 'the next build\'s favicon is kept');
    await next.close();
    await t.reload();
    await expectScene(t, fillsViewport, 'the next build, offline');
    assert.equal(await build(), 'next', 'the next build starts offline');
    await t.finish();
  });
