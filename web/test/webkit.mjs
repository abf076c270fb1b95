// WebKitGTK's MiniBrowser, driven over plain WebDriver through
// WebKitWebDriver, both as CMake found them (SHAPES_WEBKIT_DRIVER,
// SHAPES_MINIBROWSER).
import { execFile, spawn } from 'node:child_process';
import { writeFile } from 'node:fs/promises';
import { promisify } from 'node:util';

import { WINDOW } from './engines.mjs';
import { end, freePort, required, waitFor } from './processes.mjs';
import { instrumentingProxy } from './proxy.mjs';
import { request } from './requests.mjs';

const run = promisify(execFile);

// WebDriver's key values for the keys the tests press by name.
const WEBDRIVER_KEYS = {
  Escape: '\uE00C', ArrowUp: '\uE013', ArrowDown: '\uE015', ArrowLeft: '\uE012',
  ArrowRight: '\uE014', Enter: '\uE007', Tab: '\uE004', Backspace: '\uE003', Delete: '\uE017',
  PageUp: '\uE00E', Home: '\uE011', F1: '\uE031', Shift: '\uE008', Control: '\uE009',
  Digit1: '1',
};

// The driver, on `desktop`, ready for sessions: { call(method, path, body),
// args, ratio, close() }. Its browsers have WebGL unless `webgl` is false
// (WebKit's own setting), and the device pixel ratio `ratio`: GTK's own
// scale, which the browser takes from its environment when it starts.
export async function launchWebKit(desktop, { webgl = true, ratio = 1 } = {}) {
  const port = await freePort();
  const driver = spawn(required('SHAPES_WEBKIT_DRIVER'), [`--port=${port}`],
    { env: { ...process.env, ...desktop.env, GDK_SCALE: String(ratio) }, stdio: 'ignore' });
  process.once('exit', () => driver.kill('SIGKILL'));
  const base = `http://127.0.0.1:${port}`;
  const call = (method, path, body) => request(`WebDriver ${method} ${path}`, async (signal) => {
    const response = await fetch(base + path, {
      method, headers: { 'Content-Type': 'application/json' }, signal,
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const reply = await response.json();
    if (!response.ok) throw new Error(`WebDriver ${method} ${path}: ${JSON.stringify(reply.value)}`);
    return reply.value;
  }, { timeout: 60000 });
  const up = await waitFor(() => call('GET', '/status').then((s) => s.ready, () => false), 10000);
  if (!up) throw new Error('WebKitWebDriver did not start');
  return {
    call,
    args: ['--automation', ...(webgl ? [] : ['--enable-webgl=false'])],
    ratio,
    close: () => end(driver),
  };
}

// A WebDriver session (a MiniBrowser window) with the page at `url`
// loaded through the instrumenting proxy, as browser.mjs's open()
// describes it.
export async function openWebKit(session, { url }) {
  const { call } = session.browser;
  const created = await call('POST', '/session', { capabilities: { alwaysMatch: {
    'webkitgtk:browserOptions': { binary: required('SHAPES_MINIBROWSER'), args: session.browser.args },
  } } });
  const sessionPath = `/session/${created.sessionId}`;
  const at = (path) => sessionPath + path;
  const proxy = await instrumentingProxy(new URL(url).origin);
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
  // ImageMagick as cmake/tools.cmake found it (WebKit's element screenshots
  // of that place miss part of the canvas). The first screenshot after a
  // load or a resize can be blank: the caller polls.
  const screenshot = async (path, clip) => {
    const png = await call('GET', at('/screenshot'));
    await writeFile(path, Buffer.from(png, 'base64'));
    // The screenshot is in device pixels, the place in CSS pixels.
    const [x, y, width, height] = [clip.x, clip.y, clip.width, clip.height]
      .map((v) => Math.round(v * session.browser.ratio));
    const crop = [path, '-crop', `${width}x${height}+${x}+${y}`, '+repage', path];
    await run(required('SHAPES_IMAGEMAGICK'), crop);
  };
  // Minimised, the window's page is hidden; its rect set again, shown.
  let shownRect = null;
  const hide = async () => {
    shownRect = await call('GET', at('/window/rect'));
    await call('POST', at('/window/minimize'), {});
  };
  const show = async () => {
    const { width, height } = shownRect;
    await call('POST', at('/window/rect'), { width, height });
  };
  const tab = {
    noise: [],
    evaluateHere,
    press,
    setViewport,
    screenshot,
    hide,
    show,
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
