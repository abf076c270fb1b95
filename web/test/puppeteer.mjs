// Chromium and Firefox, driven by puppeteer-core: Chromium over DevTools,
// Firefox over WebDriver BiDi. The browsers are the ones CMake found
// (SHAPES_CHROMIUM, SHAPES_FIREFOX).
import puppeteer from 'puppeteer-core';

import { BROWSER, WINDOW } from './engines.mjs';
import { instrument } from './instrument.mjs';
import { required } from './processes.mjs';

// The browser, on `desktop` where it needs one (Firefox), with WebGL or
// without.
export async function launchPuppeteer(desktop, { webgl }) {
  if (BROWSER === 'firefox') {
    return puppeteer.launch({
      browser: 'firefox',
      executablePath: required('SHAPES_FIREFOX'),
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
    executablePath: required('SHAPES_CHROMIUM'),
    headless: true,
    args,
    defaultViewport: WINDOW,
  });
}

// A tab of the browser's with the page at `url` loaded, as browser.mjs's
// open() describes it.
export async function openPuppeteer(session, { fullscreen, url, ratio, touch, before }) {
  let viewport = WINDOW;
  let cover = null;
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
  // What keeps the page from being installed, as Chromium says it: a list
  // of errors, empty for an installable page.
  let installabilityErrors;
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
    installabilityErrors = async () =>
      (await cdp.send('Page.getInstallabilityErrors')).installabilityErrors;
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
    reload: () => page.reload(),
    installabilityErrors,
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
    // Another tab in front of this one, as when a person switches tabs:
    // the page is hidden until show().
    hide: async () => {
      cover = await context.newPage();
      await cover.bringToFront();
    },
    show: async () => {
      await page.bringToFront();
      await cover?.close();
      cover = null;
    },
    close: () => context.close(),
  };
}
