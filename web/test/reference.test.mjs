// The benchmark's reference page (web/bench/scene.html) draws the scene the
// tests know: served with the scene check's own numbers
// (web/bench/references.mjs), its frame (at the canvas's size, which the page
// sets once, as it starts) is judged by the same scene check as the program's page.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { referencePages } from '../bench/references.mjs';
import { open, start, waitForScene } from './browser.mjs';

let session;
let pages;
before(async () => {
  session = await start();
  pages = await referencePages();
});
after(async () => {
  await pages?.close();
  await session?.close();
});

test('the same-scene reference page shows the scene', async () => {
  const t = await open(session, { url: `${pages.url}scene.html` });
  const shown = await waitForScene(t);
  assert.ok(shown.ok, shown.report);
  await t.finish();
});
