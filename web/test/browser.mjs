// The page in a real browser, for the tests and the benchmark, and what a
// person sees of it (the canvas, its frames, the console). The engine is
// SHAPES_BROWSER, each from Debian's packages:
//   chromium  headless, software WebGL, driven over DevTools by puppeteer-core
//   firefox   headful on a virtual desktop of its own (headless it has no
//             WebGL), driven over WebDriver BiDi by puppeteer-core
//   webkit    WebKitGTK's MiniBrowser on a virtual desktop of its own,
//             driven over plain WebDriver through WebKitWebDriver
// ENGINE says what differs between them; the tests read it instead of
// naming engines.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { createServer as createNetServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import puppeteer from 'puppeteer-core';

import { serve } from '../serve.mjs';

// The title the tests expect the page to have, as ctest gives it to every test.
export function expectedTitle() {
  const title = process.env.SHAPES_EXPECTED_TITLE;
  assert.ok(title, 'SHAPES_EXPECTED_TITLE is not set; run the tests through ctest');
  return title;
}
// The tab's viewport: it stays the same in the browser's full screen, and
// a test can change it as a window's size would.
export const WINDOW = { width: 1024, height: 768 };


// What each engine does that the others do not.
//   grantsFullscreen: the driver can let a page go full screen without a
//     gesture (DevTools' permission)
//   emulatesRatio: the driver can set the device pixel ratio
//   emulatesTouch: the driver can emulate a touch screen without keys
//   canDisableWebGL: start({ webgl: false }) gives a browser without WebGL
//   announcesRatio: a change of the emulated ratio reaches the page as a
//     real one does (the resolution media query changes)
//   escapeInFullscreen: what the first Escape does in the browser's full
//     screen: 'page', it reaches the page (the program ends); 'browser', the
//     browser keeps it to leave full screen, as a person's browser does, and
//     the page never sees it
//   keptInFullscreen: other keys the browser keeps in its full screen
export const ENGINES = {
  chromium: {
    grantsFullscreen: true, emulatesRatio: true, emulatesTouch: true, canDisableWebGL: true,
    announcesRatio: false, escapeInFullscreen: 'page', keptInFullscreen: [],
  },
  firefox: {
    grantsFullscreen: false, emulatesRatio: true, emulatesTouch: false, canDisableWebGL: true,
    announcesRatio: true, escapeInFullscreen: 'browser', keptInFullscreen: [],
  },
  webkit: {
    grantsFullscreen: false, emulatesRatio: false, emulatesTouch: false, canDisableWebGL: false,
    announcesRatio: false, escapeInFullscreen: 'browser', keptInFullscreen: ['f'],
  },
};
export const BROWSER = process.env.SHAPES_BROWSER || 'chromium';
if (!ENGINES[BROWSER]) throw new Error(`SHAPES_BROWSER=${BROWSER}: not one of ${Object.keys(ENGINES)}`);
export const ENGINE = ENGINES[BROWSER];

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

// Put into every page before its own scripts: counts the frames the program
// draws (each begins with one clear) and the browser's paints, and notes
// when the first frame was drawn at the viewport's size in device pixels
// (ms since navigation). With `collect`, also keeps what the page says in
// the console and what it throws, for a driver that cannot hear them.
function instrument(collect) {
  window.shapesFrames = 0;
  window.shapesPaints = 0;
  window.shapesFirstFullFrame = null;
  const clear = WebGLRenderingContext.prototype.clear;
  WebGLRenderingContext.prototype.clear = function (mask) {
    window.shapesFrames++;
    if (window.shapesFirstFullFrame === null) {
      const [, , width, height] = this.getParameter(this.VIEWPORT);
      const ratio = devicePixelRatio;
      if (width === Math.round(innerWidth * ratio) && height === Math.round(innerHeight * ratio) &&
          this.drawingBufferWidth === width && this.drawingBufferHeight === height) {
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
  if (collect) {
    window.shapesNoise = [];
    for (const type of ['log', 'info', 'warn', 'error', 'debug']) {
      const original = console[type];
      console[type] = (...args) => {
        window.shapesNoise.push(`console.${type}: ${args.join(' ')}`);
        original.apply(console, args);
      };
    }
    addEventListener('error', (e) => window.shapesNoise.push(`uncaught: ${e.message}`));
    addEventListener('unhandledrejection', (e) =>
      window.shapesNoise.push(`uncaught: ${e.reason}`));
  }
}

// `promise`, or a rejection after `ms`.
function within(ms, promise) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`no answer in ${ms} ms`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// A free TCP port on 127.0.0.1 at the time of asking.
function freePort() {
  return new Promise((resolve, reject) => {
    const server = createNetServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Ends a child process: asked by `ask` (SIGTERM unless given), and made to
// after `grace` ms.
async function end(child, ask = () => child.kill(), grace = 1000) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const gone = new Promise((done) => child.once('exit', done));
  ask();
  const timer = setTimeout(() => child.kill('SIGKILL'), grace);
  await gone;
  clearTimeout(timer);
  for (const stream of child.stdio) stream?.destroy();
}

// A virtual desktop of the harness's (shapes-hold-desktop, SHAPES_HOLD_DESKTOP): its
// own X server with openbox, ready to take windows in, and ended with all
// it started when close() is called or this process goes.
// { env, close() }.
async function virtualDesktop() {
  const holder = spawn(required('SHAPES_HOLD_DESKTOP'), ['--size', '1280x1024'],
    { stdio: ['pipe', 'pipe', 'pipe'] });
  process.once('exit', () => holder.kill('SIGKILL'));
  let said = '';
  holder.stderr.on('data', (d) => (said += d));
  const lines = await new Promise((resolve, reject) => {
    let text = '';
    holder.stdout.on('data', (d) => {
      text += d;
      if (text.includes('\n\n')) resolve(text.split('\n\n')[0].split('\n'));
    });
    holder.once('exit', (code, signal) =>
      reject(new Error(`no virtual desktop (${code ?? signal}): ${said.trim()}`)));
  });
  const env = Object.fromEntries(lines.map((l) => [l.slice(0, l.indexOf('=')),
    l.slice(l.indexOf('=') + 1)]));
  // Its standard input closed, it ends the desktop.
  const close = () => end(holder, () => holder.stdin.end(), 10000);
  return { env, close };
}

// ---- Chromium and Firefox, through puppeteer-core ----

async function launchPuppeteer(desktop, { webgl }) {
  if (BROWSER === 'firefox') {
    return puppeteer.launch({
      browser: 'firefox',
      executablePath: process.env.SHAPES_FIREFOX || '/usr/bin/firefox-esr',
      headless: false,
      args: [`--width=${WINDOW.width + 100}`, `--height=${WINDOW.height + 200}`],
      env: { ...process.env, ...desktop.env, MOZ_CRASHREPORTER_DISABLE: '1' },
      defaultViewport: WINDOW,
      extraPrefsFirefox: {
        // Full screen without the animation and the notice that covers the
        // page's top.
        'full-screen-api.transition-duration.enter': '0 0',
        'full-screen-api.transition-duration.leave': '0 0',
        'full-screen-api.warning.timeout': 0,
        'webgl.disabled': !webgl,
      },
    });
  }
  const args = [
    `--window-size=${WINDOW.width},${WINDOW.height}`,
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
  ];
  if (!webgl) args.push('--disable-webgl');
  // Chromium's sandbox cannot start as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: process.env.SHAPES_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
    defaultViewport: WINDOW,
  });
}

async function openPuppeteer(session, { fullscreen, url, ratio, touch, before }) {
  let viewport = WINDOW;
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
  await page.evaluateOnNewDocument(instrument, false);
  let evaluateHere;
  if (BROWSER === 'firefox') {
    // Puppeteer's evaluate is a user gesture, which would let the page go
    // full screen; BiDi's own script.evaluate need not be one.
    const connection = session.browser.connection;
    evaluateHere = async (expression) => {
      const reply = await connection.send('script.evaluate', {
        expression, target: { context: page.mainFrame()._id }, awaitPromise: true,
        resultOwnership: 'none', userActivation: false,
      });
      const { result } = reply;
      if (result.type === 'exception') throw new Error(`in the page: ${result.exceptionDetails.text}`);
      return result.result.value;
    };
  } else {
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setPermission', {
      permission: { name: 'fullscreen', allowWithoutGesture: true },
      setting: fullscreen ? 'granted' : 'denied',
      browserContextId: context.id,
    });
    // Unlike puppeteer's evaluate this is no user gesture either.
    evaluateHere = async (expression) => {
      const { result, exceptionDetails } = await cdp.send('Runtime.evaluate', {
        expression, returnByValue: true, awaitPromise: true,
      });
      if (exceptionDetails) {
        throw new Error(`in the page: ${exceptionDetails.exception?.description}`);
      }
      return result.value;
    };
  }
  // The viewport's CSS size and the device pixel ratio. Over BiDi, BiDi's
  // own command: puppeteer's also overrides the screen's orientation, which
  // Firefox ESR 140 does not know.
  const emulate = (size) => {
    if (BROWSER !== 'firefox') {
      return page.setViewport({ ...size, deviceScaleFactor: ratio, isMobile: touch, hasTouch: touch });
    }
    return session.browser.connection.send('browsingContext.setViewport', {
      context: page.mainFrame()._id, viewport: size, devicePixelRatio: ratio,
    });
  };
  if (touch) {
    await page.emulate({ userAgent: await session.browser.userAgent(),
      viewport: { ...WINDOW, deviceScaleFactor: ratio, isMobile: true, hasTouch: true } });
  } else if (ratio !== 1) {
    await emulate(WINDOW);
  }
  // A tab in the background gets its timers throttled and its frames
  // unpainted.
  await page.bringToFront();
  if (before) await before(page);
  await page.goto(url);
  return {
    page,
    noise,
    evaluateHere,
    press: (key) => page.keyboard.press(key),
    tap: async (selector) => page.tap(selector),
    setViewport: (size) => {
      viewport = size;
      return emulate(viewport);
    },
    // The device pixel ratio changes, as on a zoom or a move to another
    // screen; the viewport's CSS size stays.
    setRatio: (to) => {
      ratio = to;
      return emulate(viewport);
    },
    screenshot: (path, clip) => page.screenshot({ path, clip }),
    close: () => context.close(),
  };
}

// ---- WebKitGTK, through WebKitWebDriver ----

// WebDriver's key values for the keys the tests press by name.
const WEBDRIVER_KEYS = {
  Escape: '\uE00C', ArrowUp: '\uE013', ArrowDown: '\uE015', ArrowLeft: '\uE012',
  ArrowRight: '\uE014', Enter: '\uE007', Tab: '\uE004', Backspace: '\uE003', Delete: '\uE017',
  PageUp: '\uE00E', Home: '\uE011', F1: '\uE031', Shift: '\uE008', Control: '\uE009',
  Digit1: '1',
};

async function launchWebKit(desktop) {
  const port = await freePort();
  const driver = spawn(required('SHAPES_WEBKIT_DRIVER'), [`--port=${port}`],
    { env: { ...process.env, ...desktop.env }, stdio: 'ignore' });
  process.once('exit', () => driver.kill('SIGKILL'));
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, path, body) => {
    const response = await fetch(base + path, {
      method, headers: { 'Content-Type': 'application/json' }, signal: AbortSignal.timeout(60000),
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const reply = await response.json();
    if (!response.ok) throw new Error(`WebDriver ${method} ${path}: ${JSON.stringify(reply.value)}`);
    return reply.value;
  };
  const up = await waitFor(() => call('GET', '/status').then((s) => s.ready, () => false), 10000);
  if (!up) throw new Error('WebKitWebDriver did not start');
  return {
    call,
    close: () => end(driver),
  };
}

// A server in front of the page's that adds the instrument to each HTML
// page, first thing in its head: WebDriver has no way to run a script
// before the page's own.
async function instrumentingProxy(target) {
  const script = `<script>(${instrument})(true)</script>`;
  const server = createServer(async (request, response) => {
    const upstream = await fetch(new URL(request.url, target));
    let body = Buffer.from(await upstream.arrayBuffer());
    const type = upstream.headers.get('content-type') || 'application/octet-stream';
    if (type.startsWith('text/html')) {
      body = Buffer.from(body.toString().replace('<head>', `<head>${script}`));
    }
    response.writeHead(upstream.status, { 'Content-Type': type, 'Content-Length': body.length });
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((done) => {
      server.close(done);
      server.closeAllConnections();
    }),
  };
}

async function openWebKit(session, { url }) {
  const { call } = session.browser;
  const created = await call('POST', '/session', { capabilities: { alwaysMatch: {
    'webkitgtk:browserOptions': { binary: required('SHAPES_MINIBROWSER'), args: ['--automation'] },
  } } });
  const sessionPath = `/session/${created.sessionId}`;
  const at = (path) => sessionPath + path;
  const proxy = await instrumentingProxy(session.url);
  const target = new URL(url);
  const proxied = new URL(target.pathname + target.search, proxy.url).href;
  const evaluateHere = (expression) => call('POST', at('/execute/async'), {
    script: `const done = arguments[arguments.length - 1];
      Promise.resolve().then(() => ${expression}).then(done, (e) => done({ shapesError: String(e) }));`,
    args: [],
  }).then((value) => {
    if (value && value.shapesError) throw new Error(`in the page: ${value.shapesError}`);
    return value;
  });
  // The window's outer size for a viewport of `size`: the difference
  // between the two is the browser's own.
  const setViewport = async (size) => {
    for (let attempt = 0; attempt < 3; attempt++) {
      const inner = await evaluateHere('({ width: innerWidth, height: innerHeight })');
      if (inner.width === size.width && inner.height === size.height) return;
      const outer = await call('GET', at('/window/rect'));
      await call('POST', at('/window/rect'), {
        width: outer.width + size.width - inner.width,
        height: outer.height + size.height - inner.height,
      });
      await waitFor(async () => {
        const now = await evaluateHere('({ width: innerWidth, height: innerHeight })');
        return now.width !== inner.width || now.height !== inner.height;
      }, 2000);
    }
  };
  await call('POST', at('/url'), { url: proxied });
  await setViewport(WINDOW);
  const press = (key) => {
    const value = WEBDRIVER_KEYS[key] ?? key;
    return call('POST', at('/actions'), { actions: [{ type: 'key', id: 'keyboard', actions: [
      { type: 'keyDown', value }, { type: 'keyUp', value }] }] });
  };
  // The screenshot of a place on the page: the viewport's, cut down by
  // ImageMagick (WebKit's element screenshots of that place miss part of
  // the canvas). The first screenshot after a load or a resize can be blank:
  // the caller polls.
  const screenshot = async (path, clip) => {
    const png = await call('GET', at('/screenshot'));
    await writeFile(path, Buffer.from(png, 'base64'));
    const { x, y, width, height } = clip;
    await run('convert', [path, '-crop', `${width}x${height}+${x}+${y}`, '+repage', path]);
  };
  const tab = {
    noise: [],
    evaluateHere,
    press,
    setViewport,
    screenshot,
    async close() {
      await call('DELETE', sessionPath);
      await proxy.close();
    },
  };
  // The page's console, as the instrument kept it, joins the noise when it
  // is looked at.
  const collect = async () => {
    const said = await evaluateHere('(window.shapesNoise || []).splice(0)').catch(() => []);
    tab.noise.push(...said);
    return tab.noise;
  };
  tab.collect = collect;
  return tab;
}

// ---- the same for all ----

// A browser and the page's server; close() ends both and removes the
// screenshots, unless SHAPES_WEB_KEEP is set. Without `webgl` the browser
// has it turned off, where the engine canDisableWebGL.
export async function start({ webgl = true } = {}) {
  const server = await serve(required('SHAPES_WEB_PAGE'));
  let desktop = null;
  let browser;
  try {
    if (BROWSER !== 'chromium') desktop = await virtualDesktop();
    browser = BROWSER === 'webkit' ? await launchWebKit(desktop)
      : await launchPuppeteer(desktop, { webgl });
  } catch (e) {
    await desktop?.close();
    await server.close();
    throw e;
  }
  const pictures = await mkdtemp(join(tmpdir(), 'shapes-web-'));
  return {
    browser,
    url: server.url,
    pictures,
    // Tabs a failed test left open; WebKitWebDriver has room for one.
    tabs: new Set(),
    async close() {
      for (const tab of this.tabs) await within(10000, tab.close()).catch(() => {});
      // A browser that does not close when asked is ended.
      await within(15000, browser.close()).catch(() => browser.process?.()?.kill('SIGKILL'));
      await server.close();
      await desktop?.close();
      if (!process.env.SHAPES_WEB_KEEP) await rm(pictures, { recursive: true, force: true });
    },
  };
}

// Opens the page in a new tab. With `fullscreen`, the user has allowed full
// screen without a gesture (where the engine grantsFullscreen); `ratio` is
// the device pixel ratio and `touch` a touch screen without keys (where the
// engine emulates them); `before(page)` runs on puppeteer's page before it
// loads (the benchmark's network). Everything the page says in the console, every
// uncaught error and every failed request is kept in `noise`; finish()
// checks that there was none and closes the tab.
export async function open(session, { fullscreen = false, url = session.url, ratio = 1,
  touch = false, before = null } = {}) {
  const options = { fullscreen, url, ratio, touch, before };
  for (const left of session.tabs) await left.close().catch(() => {});
  session.tabs.clear();
  const tab = BROWSER === 'webkit' ? await openWebKit(session, options)
    : await openPuppeteer(session, options);
  session.tabs.add(tab);
  return {
    ...tab,
    session,
    async finish() {
      const noise = tab.collect ? await tab.collect() : tab.noise;
      assert.deepEqual(noise, [], 'the console stays clean');
      session.tabs.delete(tab);
      await tab.close();
    },
  };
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
