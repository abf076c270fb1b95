// The page after a lost WebGL context, as a GPU reset or a phone reclaiming
// memory gives one (here WEBGL_lose_context's): nothing drawn while it is
// lost, the scene back in the mode it was in once the browser restores it,
// the keys working after that; and a line that says so when it does not
// come back.
import assert from 'node:assert/strict';
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { serve } from '../serve.mjs';

import {
  evaluate, fillsViewport, framesDuring, isDownWindow, look, open, press, start, waitForLook,
  waitForScene,
} from './browser.mjs';

export const LOST = 'This page lost its WebGL context, and the browser has not given it back.';

let session;
before(async () => (session = await start()));
after(() => session?.close());

// Loses the canvas's context; resolves once the page has heard it.
function loseContext(t) {
  return evaluate(t, () => new Promise((lost) => {
    const canvas = document.querySelector('canvas');
    window.shapesLoser = canvas.getContext('webgl').getExtension('WEBGL_lose_context');
    canvas.addEventListener('webglcontextlost', () => lost(true), { once: true });
    window.shapesLoser.loseContext();
  }));
}

// Restores it; resolves with the animation frames the browser ran from the
// restore to the page's first frame drawn after it.
function restoreContext(t) {
  return evaluate(t, () => new Promise((drawn) => {
    const canvas = document.querySelector('canvas');
    canvas.addEventListener('webglcontextrestored', () => {
      const frames = window.shapesFrames;
      const paints = window.shapesPaints;
      const wait = () => {
        if (window.shapesFrames > frames) drawn(window.shapesPaints - paints);
        else requestAnimationFrame(wait);
      };
      wait();
    }, { once: true });
    window.shapesLoser.restoreContext();
  }));
}

// The state the context holds that the program sets, as WebGL reports it.
function contextState(t) {
  return evaluate(t, () => {
    const gl = document.querySelector('canvas').getContext('webgl');
    const state = {};
    for (const name of ['CULL_FACE', 'DEPTH_TEST', 'BLEND', 'SCISSOR_TEST']) {
      state[name] = gl.isEnabled(gl[name]);
    }
    for (const name of ['CULL_FACE_MODE', 'FRONT_FACE', 'COLOR_CLEAR_VALUE', 'DEPTH_FUNC']) {
      state[name] = Array.from([gl.getParameter(gl[name])].flat());
    }
    return state;
  });
}

const fullScreen = (s) => fillsViewport(s) && s.text === '';
const down = (s) => isDownWindow(s) && s.text === '';

// Each mode, the key that leads out of it, and the mode that key gives.
const MODES = [
  { mode: 'full screen', isMode: fullScreen, reach: async () => {}, key: 'ArrowDown', then: down },
  { mode: 'Down', isMode: down, reach: (t) => press(t, 'ArrowDown'), key: 'ArrowUp', then: fullScreen },
];

for (const { mode, isMode, reach, key, then } of MODES) {
  test(`in ${mode}, a lost context draws nothing and the scene comes back when it is restored`,
    async () => {
      const t = await open(session);
      assert.ok((await waitForScene(t, fullScreen)).ok);
      await reach(t);
      const before = await waitForLook(t, isMode);
      assert.ok((await waitForScene(t, isMode)).ok, `${mode} before the loss`);
      const held = await contextState(t);
      assert.ok(await loseContext(t));
      assert.equal(await framesDuring(t, 500), 0, 'frames drawn while the context is lost');
      const waited = await restoreContext(t);
      assert.ok(waited <= 2, `the first frame came ${waited} animation frames after the restore`);
      const seen = await waitForLook(t, isMode);
      assert.deepEqual(seen, before, 'the page as it was');
      assert.deepEqual(await contextState(t), held, 'the render state as it was');
      const shown = await waitForScene(t, isMode);
      assert.ok(shown.ok, `${mode} after the restore: ${shown.report}`);
      await press(t, key);
      const moved = await waitForScene(t, then);
      assert.ok(moved.ok, `${key} after the restore: ${moved.report}`);
      await t.finish();
    });
}

test('a context that does not come back is said in one line', async () => {
  const t = await open(session);
  assert.ok((await waitForScene(t, fullScreen)).ok);
  assert.ok(await loseContext(t));
  const seen = await waitForLook(t, (s) => s.text === LOST);
  assert.equal(seen.text, LOST);
  assert.equal(seen.visible, false, 'the canvas is gone');
  assert.equal(await framesDuring(t, 500), 0, 'no frame drawn');
  await t.finish();
});

// An Emscripten without one of the internals the restore calls, as the page
// finds it when the window is made: here a copy of the page whose GL
// emulation has lost one before the program starts.
test('without the internals the restore calls, a lost context is said in one line at once',
  async () => {
    const work = await mkdtemp(join(tmpdir(), 'shapes-context-'));
    const page = join(work, 'index.html');
    await cp(process.env.SHAPES_WEB_PAGE, work, { recursive: true });
    const text = await readFile(page, 'utf8');
    const changed = text.replace('var Module = {',
      'var Module = { preRun: [function() { delete GLImmediate.lastProgram; }],');
    assert.notEqual(changed, text, 'the page defines Module');
    await writeFile(page, changed);
    const server = await serve(work);
    try {
      const t = await open(session, { url: server.url });
      assert.ok((await waitForScene(t, fullScreen)).ok, 'the scene, before the loss');
      assert.ok(await loseContext(t));
      const seen = await waitForLook(t, (s) => s.text === LOST, 1000);
      assert.equal(seen.text, LOST, 'said within a second');
      assert.equal(seen.visible, false, 'the canvas is gone');
      await t.finish();
    } finally {
      await server.close();
      await rm(work, { recursive: true, force: true });
    }
  });
