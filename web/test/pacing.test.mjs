// The page paced by the display: one frame drawn for each animation frame
// the browser runs, and none while the page is hidden.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import {
  countDuring, countOver, evaluate, fillsViewport, open, start, waitFor, waitForScene,
} from './browser.mjs';

let session;
before(async () => (session = await start()));
after(() => session?.close());

// A tab showing the scene.
async function started() {
  const t = await open(session);
  const shown = await waitForScene(t, fillsViewport);
  assert.ok(shown.ok, shown.report);
  return t;
}

test('one frame is drawn for each animation frame', async () => {
  const t = await started();
  // Counted over a number of animation frames, not a time: a loaded
  // machine runs fewer of them a second, and the ratio needs enough.
  const paints = 40;
  const timeout = 30000;
  const { drawn, shown } = await countOver(t, paints, timeout);
  assert.ok(shown >= paints, `${shown} animation frames in ${timeout / 1000} s`);
  const said = `${drawn} frames drawn in ${shown} animation frames`;
  assert.ok(drawn <= shown * 1.1, said);
  assert.ok(drawn >= shown * 0.9, said);
  await t.finish();
});

// Each driver hides the page as a person would: another tab in front of
// it, or its window minimised.
test('a hidden page draws nothing, and draws again when shown', async () => {
  const t = await started();
  await t.hide();
  const hidden = await waitFor(() => evaluate(t, () => document.hidden));
  assert.ok(hidden, 'the page is hidden');
  const { drawn } = await countDuring(t, 2000);
  assert.equal(drawn, 0, 'frames drawn while hidden');
  await t.show();
  assert.ok(await waitFor(() => evaluate(t, () => !document.hidden)), 'the page is shown');
  const shown = await waitForScene(t, fillsViewport);
  assert.ok(shown.ok, shown.report);
  assert.ok((await countDuring(t, 500)).drawn > 0, 'frames go on');
  await t.finish();
});
