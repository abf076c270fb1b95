// The page checks: what the page shows (a look), its frames, and the
// scene in its canvas judged by the project's scene check
// (SHAPES_SCENE_CHECK), the window modes as predicates on a look.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { required, sleep, waitFor } from './processes.mjs';

const run = promisify(execFile);

// The title the tests expect the page to have, as ctest gives it to every test.
export function expectedTitle() {
  const title = process.env.SHAPES_EXPECTED_TITLE;
  assert.ok(title, 'SHAPES_EXPECTED_TITLE is not set; run the tests through ctest');
  return title;
}

// Runs `fn` in the page and gives its result, as JSON carries it. This is
// no user gesture, which would let the page go full screen.
export async function evaluate(tab, fn) {
  const text = await tab.evaluateHere(`Promise.resolve((${fn})()).then((v) => JSON.stringify(v))`);
  return text === undefined ? undefined : JSON.parse(text);
}

// What the page shows: the canvas (its drawing buffer's size, and its place
// and size on the page in CSS pixels), the device pixel ratio, the
// viewport, whether the browser is in full screen, and the page's text.
export function look(tab) {
  return evaluate(tab, () => {
    const canvas = document.querySelector('canvas');
    const box = canvas.getBoundingClientRect();
    return {
      title: document.title,
      width: canvas.width,
      height: canvas.height,
      box: { x: box.x, y: box.y, width: box.width, height: box.height },
      ratio: devicePixelRatio,
      visible: !canvas.hidden,
      viewport: { width: innerWidth, height: innerHeight },
      fullscreen: document.fullscreenElement !== null,
      text: document.body.innerText.trim(),
    };
  });
}

export function frames(tab) {
  return evaluate(tab, () => window.shapesFrames);
}

// Frames drawn over `ms`.
export async function framesDuring(tab, ms) {
  const before = await frames(tab);
  await sleep(ms);
  return (await frames(tab)) - before;
}

// The frames the page drew (each begins with one clear) and the animation
// frames the browser ran so far, both counted in the page and read together.
const counts = (tab) => evaluate(tab, () => [window.shapesFrames, window.shapesPaints]);

// Those two counts over `ms`: { drawn, shown }.
export async function countDuring(tab, ms) {
  const [drawn0, shown0] = await counts(tab);
  await sleep(ms);
  const [drawn1, shown1] = await counts(tab);
  return { drawn: drawn1 - drawn0, shown: shown1 - shown0 };
}

// The same two counts, from now until the browser has run `paints`
// animation frames, however long a loaded machine takes to run them, or
// until `timeout` ms have passed: { drawn, shown }.
export async function countOver(tab, paints, timeout) {
  const [drawn0, shown0] = await counts(tab);
  let now;
  await waitFor(async () => (now = await counts(tab))[1] - shown0 >= paints, timeout, 100);
  return { drawn: now[0] - drawn0, shown: now[1] - shown0 };
}

export const press = (tab, key) => tab.press(key);

let shots = 0;

// A screenshot of the place on the page that `seen` (a look) gives the
// canvas, at device pixels, checked by the project's scene check against the
// scene for a window of that many device pixels. A drawing buffer with fewer
// pixels than that, stretched by the browser, fails it.
export async function checkScene(tab, seen) {
  const path = join(tab.session.pictures, `canvas-${++shots}.png`);
  const { box, ratio } = seen;
  await tab.screenshot(path, box);
  const size = `${Math.round(box.width * ratio)}x${Math.round(box.height * ratio)}`;
  try {
    const { stdout } = await run(required('SHAPES_SCENE_CHECK'), ['--size', size, path]);
    return { ok: true, report: stdout, path };
  } catch (e) {
    if (e.code !== 1) throw e;
    return { ok: false, report: e.stdout, path };
  }
}

// Waits for the canvas to show the scene: where `where` (a look) has it, or
// where it is at each try, when `where` is a predicate that the look must
// satisfy (a browser's full screen can still be growing the viewport) or
// left out. The last check's result.
export async function waitForScene(tab, where = () => true, timeout = 10000) {
  let last;
  await waitFor(async () => {
    const seen = typeof where === 'function' ? await look(tab) : where;
    if (typeof where === 'function' && !where(seen)) {
      last = { ok: false, report: `not yet: ${JSON.stringify(seen)}` };
      return false;
    }
    last = await checkScene(tab, seen);
    return last.ok;
  }, timeout, 100);
  return last;
}

// The window modes as the page shows them, with a drawing buffer of the
// device pixels under the canvas. Full screen: the canvas fills the
// viewport (in the browser's full screen too, when it granted that). Down:
// a canvas of 500x500 CSS pixels with its top-left at (25, 25) of the page.
const devicePixels = (seen, width, height) =>
  seen.width === Math.round(width * seen.ratio) && seen.height === Math.round(height * seen.ratio);

export function fillsViewport(seen) {
  const { viewport } = seen;
  return seen.visible && devicePixels(seen, viewport.width, viewport.height) &&
    seen.box.x === 0 && seen.box.y === 0 && seen.box.width === viewport.width &&
    seen.box.height === viewport.height;
}

export function isDownWindow(seen) {
  return seen.visible && devicePixels(seen, 500, 500) && seen.box.x === 25 && seen.box.y === 25 &&
    seen.box.width === 500 && seen.box.height === 500 && !seen.fullscreen;
}

export const ENDED = 'The program ended with status 0.';

// Waits until what the page shows satisfies `predicate`; the last look.
export async function waitForLook(tab, predicate, timeout = 10000) {
  let seen;
  await waitFor(async () => predicate((seen = await look(tab))), timeout);
  return seen;
}
