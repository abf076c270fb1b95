// The page at start: its title and shell, the scene at the canvas's sizes,
// continuous frames, a quiet console.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import {
  checkScene, countDuring, evaluate, expectedTitle, look, open, start, waitFor, waitForLook,
  waitForScene,
} from './browser.mjs';

let session;
before(async () => (session = await start()));
after(() => session?.close());

test('the page is ours: the window title, a favicon, nothing shown but the canvas', async () => {
  const t = await open(session);
  await waitFor(async () => (await look(t)).title === expectedTitle());
  const seen = await look(t);
  assert.equal(seen.title, expectedTitle());
  assert.equal(seen.text, '', 'no status text');
  const elements = await evaluate(t, () =>
    [...document.body.querySelectorAll('*')]
      .filter((e) => e.getClientRects().length > 0)
      .map((e) => e.tagName));
  assert.deepEqual(elements, ['CANVAS']);
  const icon = await evaluate(t, async () => {
    const link = document.querySelector('link[rel=icon]');
    return (await fetch(link.href)).status;
  });
  assert.equal(icon, 200);
  await t.finish();
});

test('at start the canvas fills the viewport and shows the scene', async () => {
  const t = await open(session);
  const result = await waitForScene(t);
  assert.ok(result.ok, result.report);
  const seen = await look(t);
  assert.deepEqual([seen.width, seen.height], [seen.viewport.width, seen.viewport.height]);
  assert.deepEqual(seen.box, { x: 0, y: 0, ...seen.viewport });
  await t.finish();
});

// The viewport changes as a browser window's size does: the canvas follows
// it, and the program's reshape makes the scene fit the new size.
test('the scene follows the canvas size', async () => {
  const t = await open(session);
  const sizes = [{ width: 640, height: 480 }, { width: 500, height: 900 }, { width: 1200, height: 300 }];
  for (const size of sizes) {
    await t.setViewport(size);
    await waitForLook(t, (s) => s.viewport.width === size.width && s.viewport.height === size.height);
    const result = await waitForScene(t);
    assert.ok(result.ok, `${size.width}x${size.height}: ${result.report}`);
    const seen = await look(t);
    assert.deepEqual([seen.width, seen.height], [size.width, size.height]);
  }
  await t.finish();
});

test('frames come continuously with no input', async () => {
  const t = await open(session);
  const shown = await waitForScene(t);
  assert.ok(shown.ok, shown.report);
  // As many as the browser shows: a loaded machine can show fewer than 20
  // a second.
  for (let second = 0; second < 3; second++) {
    const { drawn, shown } = await countDuring(t, 1000);
    assert.ok(drawn > 0 && drawn >= shown * 0.9,
      `second ${second + 1}: ${drawn} frames in ${shown} animation frames`);
  }
  await t.finish();
});

test('the scene check rejects a canvas that shows something else', async () => {
  const t = await open(session);
  const shown = await waitForScene(t);
  assert.ok(shown.ok, shown.report);
  const seen = await look(t);
  // Hidden, and painted so: two frames later.
  await evaluate(t, () => new Promise((painted) => {
    document.querySelector('canvas').style.visibility = 'hidden';
    requestAnimationFrame(() => requestAnimationFrame(painted));
  }));
  const result = await checkScene(t, seen);
  assert.equal(result.ok, false, result.report);
  await t.finish();
});
