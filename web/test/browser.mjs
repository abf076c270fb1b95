// The page in a real browser, for the tests and the benchmark: Debian's
// Chromium, headless with software WebGL, driven by puppeteer-core; and
// what a person sees of the page (the canvas, its frames, the console).
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import puppeteer from 'puppeteer-core';

import { serve } from '../serve.mjs';

export const TITLE = 'Tavirel OpenGL Quarnish; Kestrovan';
// The tabs' viewport, set through DevTools: it stays the same in the
// browser's full screen, and a test can change it as a window's size would.
export const WINDOW = { width: 1024, height: 768 };

const run = promisify(execFile);

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `probe` until it returns something truthy; that, or the last value
// after `timeout` ms.
export async function waitFor(probe, timeout = 10000, every = 50) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (value || Date.now() > end) return value;
    await sleep(every);
  }
}

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (ctest sets it)`);
  return value;
}

// A browser and the page's server; close() ends both and removes the
// screenshots, unless SHAPES_WEB_KEEP is set.
export async function start() {
  const server = await serve(required('SHAPES_WEB_PAGE'));
  const args = [
    `--window-size=${WINDOW.width},${WINDOW.height}`,
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
  ];
  // Chromium's sandbox cannot start as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.SHAPES_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
    defaultViewport: WINDOW,
  });
  const pictures = await mkdtemp(join(tmpdir(), 'shapes-web-'));
  return {
    browser,
    url: server.url,
    pictures,
    async close() {
      await browser.close();
      await server.close();
      if (!process.env.SHAPES_WEB_KEEP) await rm(pictures, { recursive: true, force: true });
    },
  };
}

// Opens the page in a new tab. With `fullscreen`, the user has allowed full
// screen without a gesture. Everything the page says in the console, every
// uncaught error and every failed request is kept in `noise`; finish()
// checks that there was none and closes the tab.
export async function open(session, { fullscreen = false, url = session.url } = {}) {
  // Each tab in a browser context of its own: its own permissions, and no
  // window size left over from another test's.
  const context = await session.browser.createBrowserContext();
  const page = await context.newPage();
  const noise = [];
  page.on('console', (m) => noise.push(`console.${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => noise.push(`uncaught: ${e.message}`));
  page.on('requestfailed', (r) => noise.push(`failed: ${r.url()}`));
  page.on('response', (r) => {
    if (r.status() >= 400) noise.push(`HTTP ${r.status()}: ${r.url()}`);
  });
  // Counts the frames the program draws (each begins with one clear) and
  // the browser's paints, and notes when the first frame was drawn at the
  // viewport's size through a viewport of that size (ms since navigation).
  await page.evaluateOnNewDocument(() => {
    window.shapesFrames = 0;
    window.shapesPaints = 0;
    window.shapesFirstFullFrame = null;
    const clear = WebGLRenderingContext.prototype.clear;
    WebGLRenderingContext.prototype.clear = function (mask) {
      window.shapesFrames++;
      if (window.shapesFirstFullFrame === null) {
        const [, , width, height] = this.getParameter(this.VIEWPORT);
        if (width === innerWidth && height === innerHeight && this.drawingBufferWidth === width &&
            this.drawingBufferHeight === height) {
          window.shapesFirstFullFrame = performance.now();
        }
      }
      return clear.call(this, mask);
    };
    const paint = () => {
      window.shapesPaints++;
      requestAnimationFrame(paint);
    };
    requestAnimationFrame(paint);
  });
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setPermission', {
    permission: { name: 'fullscreen', allowWithoutGesture: true },
    setting: fullscreen ? 'granted' : 'denied',
    browserContextId: context.id,
  });
  // A tab in the background gets its timers throttled and its frames
  // unpainted.
  await page.bringToFront();
  await page.goto(url);
  return {
    page,
    cdp,
    noise,
    session,
    async finish() {
      assert.deepEqual(noise, [], 'the console stays clean');
      await context.close();
    },
  };
}

// Runs `fn` in the page and gives its result. Unlike puppeteer's evaluate
// this is no user gesture, which would let the page go full screen.
export async function evaluate({ cdp }, fn) {
  const { result, exceptionDetails } = await cdp.send('Runtime.evaluate', {
    expression: `(${fn})()`,
    returnByValue: true,
    awaitPromise: true,
  });
  if (exceptionDetails) throw new Error(`in the page: ${exceptionDetails.exception?.description}`);
  return result.value;
}

// What the page shows: the canvas (its buffer size and its place and size
// on the page), the viewport, whether the browser is in full screen, and
// the page's text.
export function look(tab) {
  return evaluate(tab, () => {
    const canvas = document.querySelector('canvas');
    const box = canvas.getBoundingClientRect();
    return {
      title: document.title,
      width: canvas.width,
      height: canvas.height,
      box: { x: box.x, y: box.y, width: box.width, height: box.height },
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

let shots = 0;

// A screenshot of the canvas's place on the page, checked against the scene
// for a `width` by `height` window by the project's scene check.
export async function checkScene(tab, width, height) {
  const { page, session } = tab;
  const path = join(session.pictures, `canvas-${++shots}.png`);
  const { box } = await look(tab);
  await page.screenshot({ path, clip: { x: box.x, y: box.y, width, height } });
  try {
    const size = `${width}x${height}`;
    const { stdout } = await run(required('SHAPES_SCENE_CHECK'), ['--size', size, path]);
    return { ok: true, report: stdout, path };
  } catch (e) {
    if (e.code !== 1) throw e;
    return { ok: false, report: e.stdout, path };
  }
}

// Waits for the canvas to show the scene at `width` by `height`; the last
// check's result.
export async function waitForScene(tab, width, height, timeout = 10000) {
  let last;
  await waitFor(async () => (last = await checkScene(tab, width, height)).ok, timeout, 100);
  return last;
}

// The window modes as the page shows them. Full screen: the canvas fills
// the viewport (in the browser's full screen too, when it granted that).
// Down: a 500x500 canvas with its top-left at (25, 25) of the page.
export function fillsViewport(seen) {
  const { viewport } = seen;
  return seen.visible && seen.width === viewport.width && seen.height === viewport.height &&
    seen.box.x === 0 && seen.box.y === 0 && seen.box.width === viewport.width &&
    seen.box.height === viewport.height;
}

export function isDownWindow(seen) {
  return seen.visible && seen.width === 500 && seen.height === 500 && seen.box.x === 25 &&
    seen.box.y === 25 && seen.box.width === 500 && seen.box.height === 500 && !seen.fullscreen;
}

export const ENDED = 'The program ended with status 0.';

// Waits until what the page shows satisfies `predicate`; the last look.
export async function waitForLook(tab, predicate, timeout = 10000) {
  let seen;
  await waitFor(async () => predicate((seen = await look(tab))), timeout);
  return seen;
}
