// Full screen at start, with and without the user's permission to go full
// screen without a gesture, and what the first Escape does there.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import {
  ENDED, ENGINE, fillsViewport, framesDuring, look, open, press, sleep, start, waitForLook,
  waitForScene,
} from './browser.mjs';

let session;
before(async () => (session = await start()));
after(() => session?.close());

test('without the permission the canvas filling the viewport is the full screen', async () => {
  const t = await open(session);
  const seen = await waitForLook(t, fillsViewport);
  assert.ok(fillsViewport(seen), JSON.stringify(seen));
  const shown = await waitForScene(t, seen);
  assert.ok(shown.ok, shown.report);
  // The page does not ask where the browser would refuse: that would only
  // earn a warning in the console, which finish() would find.
  assert.equal((await look(t)).fullscreen, false);
  await t.finish();
});

const NO_GRANT = !ENGINE.grantsFullscreen && 'this browser\'s driver cannot let a page go full screen unasked';

test('with the permission the page starts in the browser\'s full screen', { skip: NO_GRANT }, async () => {
  const t = await open(session, { fullscreen: true });
  const seen = await waitForLook(t, (s) => fillsViewport(s) && s.fullscreen);
  assert.ok(fillsViewport(seen) && seen.fullscreen, JSON.stringify(seen));
  const shown = await waitForScene(t, seen);
  assert.ok(shown.ok, shown.report);
  // Up in full screen changes nothing.
  await press(t, 'ArrowUp');
  await sleep(300);
  assert.deepEqual(await look(t), seen);
  await t.finish();
});

// A person's browser takes the first Escape in full screen for itself, to
// leave full screen, and the page never sees it. Keys sent through DevTools
// go to the page directly: headless Chromium does not leave full screen on
// them, and the first Escape ends the program, which leaves full screen.
test('in the browser\'s full screen the first Escape from DevTools ends the program', { skip: NO_GRANT },
  async () => {
  const t = await open(session, { fullscreen: true });
  await waitForLook(t, (s) => fillsViewport(s) && s.fullscreen);
  await press(t, 'Escape');
  const seen = await waitForLook(t, (s) => s.text === ENDED && !s.fullscreen);
  assert.equal(seen.text, ENDED);
  assert.equal(seen.fullscreen, false);
  assert.equal(await framesDuring(t, 500), 0);
  await t.finish();
});
