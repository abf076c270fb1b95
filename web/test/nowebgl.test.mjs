// The page in a browser without WebGL: one line that says so, and nothing
// thrown.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { evaluate, expectedTitle, frames, look, open, press, sleep, start, waitForLook }
  from './browser.mjs';

const NEEDS = 'This page needs WebGL, which this browser has turned off or does not support.';

let session;
before(async () => {
  session = await start({ webgl: false });
});
after(() => session?.close());

test('without WebGL the page says it needs it, and the keys do nothing', async () => {
    const t = await open(session);
    const seen = await waitForLook(t, (s) => s.text !== '');
    assert.equal(seen.text, NEEDS);
    assert.equal(seen.title, expectedTitle());
    assert.equal(seen.visible, false, 'no canvas');
    assert.equal(await evaluate(t, () => !!document.createElement('canvas').getContext('webgl')),
      false, 'the browser really has no WebGL');
    for (const key of ['ArrowDown', 'ArrowUp', 'Escape', 'a']) await press(t, key);
    await sleep(300);
    assert.deepEqual(await look(t), seen);
    assert.equal(await frames(t), 0);
    await t.finish();
  });
