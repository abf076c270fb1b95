// The page at device pixel ratios above 1: as sharp as at 1, judged at
// device pixels by the same scene check, in both window modes; and a change
// of ratio while it runs.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import {
  ENGINE, evaluate, fillsViewport, isDownWindow, open, press, sleep, start, waitForLook,
  waitForScene,
} from './browser.mjs';

const NO_RATIO = !ENGINE.emulatesRatio && 'this browser\'s driver cannot set the device pixel ratio';
const NO_CHANGE = NO_RATIO ||
  (!ENGINE.announcesRatio && 'this browser\'s emulated ratio changes without telling the page');

let session;
// An engine that skips every case here starts nothing.
before(async () => {
  if (!NO_RATIO) session = await start();
});
after(() => session?.close());

for (const ratio of [1, 2, 3]) {
  test(`at ratio ${ratio} the scene is drawn at device pixels, full screen and Down`,
    { skip: NO_RATIO }, async () => {
      const t = await open(session, { ratio });
      let seen = await waitForLook(t, (s) => fillsViewport(s) && s.title !== '');
      assert.equal(seen.ratio, ratio);
      assert.ok(fillsViewport(seen), JSON.stringify(seen));
      let shown = await waitForScene(t, seen);
      assert.ok(shown.ok, `full screen: ${shown.report}`);
      await press(t, 'ArrowDown');
      seen = await waitForLook(t, isDownWindow);
      assert.ok(isDownWindow(seen), JSON.stringify(seen));
      assert.deepEqual([seen.width, seen.height], [500 * ratio, 500 * ratio]);
      shown = await waitForScene(t, seen);
      assert.ok(shown.ok, `Down: ${shown.report}`);
      await t.finish();
    });
}

// Counts the program's reshapes: each sets the viewport once.
function countViewports(tab) {
  return evaluate(tab, () => {
    if (window.shapesViewports === undefined) {
      window.shapesViewports = [];
      const viewport = WebGLRenderingContext.prototype.viewport;
      WebGLRenderingContext.prototype.viewport = function (...args) {
        window.shapesViewports.push(args.join(' '));
        return viewport.apply(this, args);
      };
    }
    return window.shapesViewports.splice(0);
  });
}

// A zoom or a move to another screen changes the ratio and not always the
// window: the canvas fits again and the program hears the new size once.
for (const [mode, reach, isMode] of [
  ['full screen', async () => {}, fillsViewport],
  ['Down', async (t) => press(t, 'ArrowDown'), isDownWindow],
]) {
  test(`in ${mode}, a change of ratio from 1 to 2 reaches reshape once`, { skip: NO_CHANGE },
    async () => {
      const t = await open(session);
      assert.ok((await waitForScene(t, await waitForLook(t, fillsViewport))).ok);
      await reach(t);
      let seen = await waitForLook(t, isMode);
      assert.ok((await waitForScene(t, seen)).ok);
      await countViewports(t);
      await t.setRatio(2);
      seen = await waitForLook(t, (s) => s.ratio === 2 && isMode(s));
      assert.ok(isMode(seen) && seen.ratio === 2, JSON.stringify(seen));
      const shown = await waitForScene(t, seen);
      assert.ok(shown.ok, shown.report);
      await sleep(300);
      assert.deepEqual(await countViewports(t), [`0 0 ${seen.width} ${seen.height}`]);
      await t.finish();
    });
}
