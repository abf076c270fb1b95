// The page on a touch screen with no keyboard: three controls that give
// the program its keys, and touches that leave the console clean. On a
// desktop the controls are not there.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import {
  ENDED, ENGINE, evaluate, fillsViewport, framesDuring, isDownWindow, open, start, waitForLook,
  waitForScene,
} from './browser.mjs';

const NO_TOUCH = !ENGINE.emulatesTouch && 'this browser\'s driver cannot emulate a touch screen';

let session;
before(async () => (session = await start()));
after(() => session?.close());

// The controls as the page shows them: for each, its name and its place.
function controls(tab) {
  return evaluate(tab, () => [...document.querySelectorAll('#keys button')]
    .filter((b) => b.getClientRects().length > 0)
    .map((b) => {
      const r = b.getBoundingClientRect();
      return { name: b.textContent, x: r.x, y: r.y, width: r.width, height: r.height };
    }));
}

// A tab on a phone showing the scene in the canvas that fills the viewport.
async function started() {
  const t = await open(session, { touch: true });
  const seen = await waitForLook(t, (s) => fillsViewport(s) && s.title !== '');
  // The controls lie over the canvas: the scene is judged without them.
  const showKeys = (visibility) => evaluate(t, `() => {
    for (const keys of document.querySelectorAll('#keys')) keys.style.visibility = '${visibility}';
  }`);
  await showKeys('hidden');
  const shown = await waitForScene(t, seen);
  await showKeys('');
  assert.ok(shown.ok, shown.report);
  return t;
}

test('on a desktop the page shows no controls', async () => {
  const t = await open(session);
  await waitForLook(t, fillsViewport);
  assert.deepEqual(await controls(t), []);
  await t.finish();
});

test('on a touch screen the page shows Esc, Up and Down, inside the viewport', { skip: NO_TOUCH },
  async () => {
    const t = await started();
    const shown = await controls(t);
    assert.deepEqual(shown.map((c) => c.name), ['Esc', 'Up', 'Down']);
    const { innerWidth, innerHeight } = await evaluate(t, () =>
      ({ innerWidth, innerHeight }));
    for (const c of shown) {
      assert.ok(c.x >= 0 && c.y >= 0 && c.x + c.width <= innerWidth &&
        c.y + c.height <= innerHeight, JSON.stringify(c));
      assert.ok(c.width >= 44 && c.height >= 44, `${c.name} is big enough for a finger`);
    }
    await t.finish();
  });

// Each control does what its key does.
test('tapping Down, then Up, then Esc gives Down, full screen, and the end', { skip: NO_TOUCH },
  async () => {
    const t = await started();
    await t.tap('#keys [data-key-code="40"]');
    let seen = await waitForLook(t, isDownWindow);
    assert.ok(isDownWindow(seen), JSON.stringify(seen));
    await t.tap('#keys [data-key-code="38"]');
    seen = await waitForLook(t, (s) => fillsViewport(s) && s.fullscreen);
    assert.ok(fillsViewport(seen) && seen.fullscreen, JSON.stringify(seen));
    await t.tap('#keys [data-key-code="27"]');
    seen = await waitForLook(t, (s) => s.text === ENDED);
    assert.equal(seen.text, ENDED);
    assert.equal(seen.visible, false);
    assert.equal(await framesDuring(t, 300), 0);
    await t.finish();
  });

// A tap, a swipe and a pinch on the canvas: nothing changes and the
// console stays clean.
test('a tap, a swipe and a pinch on the canvas change nothing and log nothing', { skip: NO_TOUCH },
  async () => {
    const t = await started();
    const before = await waitForLook(t, fillsViewport);
    const { page } = t;
    await page.touchscreen.tap(300, 300);
    await page.touchscreen.touchStart(200, 400);
    for (let x = 220; x <= 600; x += 40) await page.touchscreen.touchMove(x, 400);
    await page.touchscreen.touchEnd();
    // Two fingers moving apart.
    const cdp = await page.createCDPSession();
    const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
    const fingers = (d) => [{ x: 500 - d, y: 380, id: 1 }, { x: 500 + d, y: 380, id: 2 }];
    await touch('touchStart', fingers(20));
    for (let d = 40; d <= 200; d += 20) await touch('touchMove', fingers(d));
    await touch('touchEnd', []);
    assert.ok((await framesDuring(t, 300)) > 0, 'frames go on');
    const after = await waitForLook(t, fillsViewport);
    assert.deepEqual(after, before);
    await t.finish();
  });
