// Lighthouse (npm's `lighthouse`) on a page, in the Chromium that the tests
// drive (SHAPES_CHROMIUM, launched as puppeteer.mjs launches it), at
// Lighthouse's mobile or desktop settings: its default configuration (a
// phone's screen, 4x CPU slowdown) or its desktop preset.
import lighthouse from 'lighthouse';
import desktopConfig from 'lighthouse/core/config/desktop-config.js';

import { launchPuppeteer } from './puppeteer.mjs';

export const SETTINGS = ['mobile', 'desktop'];

// The categories in `categories` for `url` at `setting`: Lighthouse's
// result (lhr), from a browser of its own that is closed afterwards.
export async function audit(url, setting, categories) {
  if (!SETTINGS.includes(setting)) throw new Error(`no Lighthouse setting '${setting}'`);
  const browser = await launchPuppeteer(null, { webgl: true });
  try {
    const port = Number(new URL(browser.wsEndpoint()).port);
    const flags = { port, output: 'json', logLevel: 'error', onlyCategories: categories };
    const result = await lighthouse(url, flags, setting === 'desktop' ? desktopConfig : undefined);
    if (result.lhr.runtimeError) {
      throw new Error(`Lighthouse: ${result.lhr.runtimeError.code} ${result.lhr.runtimeError.message}`);
    }
    return result.lhr;
  } finally {
    await browser.close();
  }
}

// The audits of `category` in `lhr` that are scored and below full score:
// their ids, each with its score and title.
export function shortfalls(lhr, category) {
  return lhr.categories[category].auditRefs
    .map((ref) => lhr.audits[ref.id])
    .filter((a) => ['binary', 'numeric', 'metricSavings'].includes(a.scoreDisplayMode) &&
      a.score !== null && a.score < 1)
    .map((a) => `${a.id} (${a.score}: ${a.title})`);
}
