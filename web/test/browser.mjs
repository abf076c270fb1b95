// The page in a real browser, for the tests and the benchmark: start() a
// browser of the engine SHAPES_BROWSER names (engines.mjs) and open() the
// page in a tab, through the engine's driver (puppeteer.mjs for Chromium
// and Firefox, webkit.mjs for WebKitGTK). What a person sees of the page
// is read by checks.mjs; this module gives all of it to the tests.
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { serve } from '../serve.mjs';
import { BROWSER } from './engines.mjs';
import { required, virtualDesktop, within } from './processes.mjs';
import { launchPuppeteer, openPuppeteer } from './puppeteer.mjs';
import { cancel } from './requests.mjs';
import { launchWebKit, openWebKit } from './webkit.mjs';

export { BROWSER, ENGINE, ENGINES, WINDOW } from './engines.mjs';
export { sleep, treeCpuSeconds, waitFor } from './processes.mjs';
export * from './checks.mjs';

// A browser and the page's server; close() ends both and removes the
// screenshots, unless SHAPES_WEB_KEEP is set. Without `webgl` the browser
// has it turned off. `ratio` is the
// device pixel ratio of the browser's every tab, where the engine
// startsAtRatio (its screen is as many times larger).
export async function start({ webgl = true, ratio = 1 } = {}) {
  const server = await serve(required('SHAPES_WEB_PAGE'));
  let desktop = null;
  let browser;
  try {
    if (BROWSER !== 'chromium') desktop = await virtualDesktop(ratio);
    browser = BROWSER === 'webkit' ? await launchWebKit(desktop, { webgl, ratio })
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
      // What did not answer in time above is not left running.
      await cancel();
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
