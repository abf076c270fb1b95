// The key commands in the page: Down, Up, Escape, and keys that do nothing.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import {
  ENDED, ENGINE, checkScene, fillsViewport, framesDuring, isDownWindow, look, open, press, sleep, start,
  waitForLook, waitForScene,
} from './browser.mjs';

let session;
before(async () => (session = await start()));
after(() => session?.close());

// A tab showing the scene in the canvas that fills the viewport.
async function started() {
  const t = await open(session);
  const seen = await waitForLook(t, fillsViewport);
  const shown = await waitForScene(t, seen);
  assert.ok(shown.ok, shown.report);
  return t;
}

async function expectDownWindow(t) {
  let seen = await waitForLook(t, isDownWindow);
  assert.ok(isDownWindow(seen), JSON.stringify(seen));
  const shown = await waitForScene(t, isDownWindow);
  assert.ok(shown.ok, shown.report);
  // Leaving the browser's full screen takes a while: the size must not
  // come back afterwards.
  await sleep(500);
  seen = await look(t);
  assert.ok(isDownWindow(seen), `500 ms later: ${JSON.stringify(seen)}`);
}

async function expectFullScreen(t) {
  const isFull = (s) => fillsViewport(s) && s.fullscreen;
  const seen = await waitForLook(t, isFull);
  assert.ok(isFull(seen), JSON.stringify(seen));
  const shown = await waitForScene(t, isFull);
  assert.ok(shown.ok, shown.report);
}

test('Down gives a 500x500 canvas at (25, 25) of the page', async () => {
  const t = await started();
  await press(t, 'ArrowDown');
  await expectDownWindow(t);
  await t.finish();
});

test('Up after Down gives full screen: a key press lets the browser grant it', async () => {
  const t = await started();
  await press(t, 'ArrowDown');
  await expectDownWindow(t);
  await press(t, 'ArrowUp');
  await expectFullScreen(t);
  await t.finish();
});

test('Down from the browser\'s full screen leaves it and stays 500x500', async () => {
  const t = await started();
  await press(t, 'ArrowUp');
  await expectFullScreen(t);
  await press(t, 'ArrowDown');
  await expectDownWindow(t);
  await press(t, 'ArrowUp');
  await expectFullScreen(t);
  await t.finish();
});

const IDLE_KEYS = ['a', 'Z', 'Digit1', ' ', 'Enter', 'Tab', 'Backspace', 'Delete', 'ArrowLeft',
  'ArrowRight', 'PageUp', 'Home', 'F1', 'Shift', 'Control'];

test('other keys do nothing, in either mode', async () => {
  const t = await started();
  for (const [mode, isMode] of [['full screen', fillsViewport], ['Down', isDownWindow]]) {
    if (mode === 'Down') {
      await press(t, 'ArrowDown');
      await expectDownWindow(t);
    }
    const before = await look(t);
    for (const key of IDLE_KEYS) {
      await press(t, key);
      await sleep(50);
      const seen = await look(t);
      assert.deepEqual(seen, before, `${mode}, ${key}`);
      assert.ok(isMode(seen), `${mode}, ${key}`);
    }
    assert.ok((await framesDuring(t, 500)) > 0, `${mode}: frames go on`);
    const shown = await checkScene(t, before);
    assert.ok(shown.ok, `${mode}: ${shown.report}`);
  }
  await t.finish();
});

// Escape ends the program from whichever mode: the page says so, the canvas
// is gone, no frame is drawn any more and later keys do nothing.
const ESCAPE_FROM = {
  'the start': async () => {},
  Down: async (t) => {
    await press(t, 'ArrowDown');
    await expectDownWindow(t);
  },
  'the browser\'s full screen': async (t) => {
    await press(t, 'ArrowUp');
    await expectFullScreen(t);
    if (ENGINE.escapeInFullscreen === 'browser') {
      // The browser keeps the first Escape to leave its full screen, as for
      // a person; the program goes on, filling the viewport.
      await press(t, 'Escape');
      const seen = await waitForLook(t, (s) => fillsViewport(s) && !s.fullscreen);
      assert.ok(fillsViewport(seen) && !seen.fullscreen, JSON.stringify(seen));
      assert.ok((await framesDuring(t, 300)) > 0, 'the program goes on');
    }
  },
};

for (const [from, reach] of Object.entries(ESCAPE_FROM)) {
  test(`Escape from ${from} ends the program with status 0 and the frames stop`, async () => {
    const t = await started();
    await reach(t);
    const last = await look(t);
    await press(t, 'Escape');
    const seen = await waitForLook(t, (s) => s.text === ENDED && !s.fullscreen);
    assert.equal(seen.text, ENDED);
    assert.equal(seen.visible, false, 'the canvas is gone');
    assert.equal(seen.fullscreen, false, 'the browser left full screen');
    assert.equal(await framesDuring(t, 500), 0, 'no frame after the end');
    const shown = await checkScene(t, last);
    assert.equal(shown.ok, false, 'the scene is gone');
    for (const key of ['ArrowUp', 'ArrowDown', 'Escape', 'a']) await press(t, key);
    await sleep(200);
    assert.deepEqual(await look(t), seen, 'keys after the end do nothing');
    await t.finish();
  });
}

// Keys some browsers keep in their full screen, besides Escape, to leave
// it: the program never sees them and goes on, filling the viewport.
test('keys the browser keeps in its full screen only leave it',
  { skip: ENGINE.keptInFullscreen.length === 0 && 'this browser keeps no other key' }, async () => {
    for (const key of ENGINE.keptInFullscreen) {
      const t = await started();
      await press(t, 'ArrowUp');
      await expectFullScreen(t);
      await press(t, key);
      const seen = await waitForLook(t, (s) => fillsViewport(s) && !s.fullscreen);
      assert.ok(fillsViewport(seen) && !seen.fullscreen, `${key}: ${JSON.stringify(seen)}`);
      assert.ok((await framesDuring(t, 300)) > 0, `${key}: the program goes on`);
      await t.finish();
    }
  });
