// The page at device pixel ratios above 1: as sharp as at 1, judged at
// device pixels by the same scene check, in both window modes; and a change
// of ratio while it runs.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import {
  ENGINE, evaluate, fillsViewport, isDownWindow, open, press, sleep, start, waitForLook,
  waitForScene,
} from './browser.mjs';

const NO_RATIO = !ENGINE.emulatesRatio && !ENGINE.startsAtRatio &&
  'this browser\'s device pixel ratio cannot be set';
const NO_CHANGE = (!ENGINE.emulatesRatio && 'this browser\'s driver cannot change the ratio') ||
  (!ENGINE.announcesRatio && 'this browser\'s emulated ratio changes without telling the page');

// The one browser of the tabs whose ratio the driver sets; a browser that
// takes its ratio when it starts is started for each case, closed when the
// case finishes its tab, or at the end whatever became of the case.
let session;
const sessions = [];
before(async () => {
  if (ENGINE.emulatesRatio) sessions.push(session = await start());
});
after(async () => {
  for (const each of sessions) await each.close();
});

// A tab at the device pixel ratio `ratio`.
async function openAt(ratio) {
  if (ENGINE.emulatesRatio) return open(session, { ratio });
  const own = await start({ ratio });
  sessions.push(own);
  const tab = await open(own);
  return {
    ...tab,
    async finish() {
      await tab.finish();
      sessions.splice(sessions.indexOf(own), 1);
      await own.close();
    },
  };
}

for (const ratio of [1, 2, 3]) {
  test(`at ratio ${ratio} the scene is drawn at device pixels, full screen and Down`,
    { skip: NO_RATIO }, async () => {
      const t = await openAt(ratio);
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
