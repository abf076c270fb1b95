// The web page against two references, in the same browser run,
// interleaved A B C A B C: the same scene drawn in plain WebGL (scene.html)
// and a bare page that only clears a WebGL canvas (bare.html):
//   node web/bench/bench.mjs [--runs N] [--seconds S] [--ratio R]
// (defaults 5 runs, 4 s each, at device pixel ratios 1, 2 and 3, or R
// alone). Needs SHAPES_WEB_PAGE (the built page), SHAPES_SCENE_CHECK and
// SHAPES_CHROMIUM, as scripts/web --bench sets them. All pages draw on
// requestAnimationFrame. Reports the page's weight, and at each ratio for
// each page the time from navigation to its first frame (the animation
// frame after the first frame drawn at the viewport's size in device
// pixels; for the demo and the same-scene page, a screenshot then confirms
// the scene), its frames drawn per second (each begins with one clear),
// the animation frames (the browser's paints) per second, frames drawn per
// frame shown, and the whole browser's CPU seconds per second (its process
// tree's user and system time); then medians, and against each reference
// the median of the run-by-run ratios and their spread (min-max).
//   node web/bench/bench.mjs --lighthouse [--runs N]
// instead runs Lighthouse (web/test/lighthouse.mjs) on the demo and the
// same-scene page, interleaved, at its mobile and desktop settings, and
// reports each category's score and the total blocking time: each run, and
// the medians.
//   node web/bench/bench.mjs --network NAME [--runs N]
// instead loads the demo alone over a throttled network (DevTools'
// emulation, NAME one of puppeteer's: 'Fast 4G', 'Slow 4G', 'Fast 3G',
// 'Slow 3G'), interleaving a load as served (gzipped) with one that asks
// for no compression, and reports the first frame of each.
import { readFile, readdir } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

import { serve } from '../serve.mjs';
import { referencePages } from './references.mjs';
import { PredefinedNetworkConditions } from 'puppeteer-core';

import {
  evaluate, open, sleep, start, treeCpuSeconds, waitFor, waitForScene,
} from '../test/browser.mjs';

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 ? Number(process.argv[at + 1]) : fallback;
}
const runs = option('--runs', 5);
const seconds = option('--seconds', 4);
const ratios = process.argv.includes('--ratio') ? [option('--ratio', 1)] : [1, 2, 3];
const lighthouseRuns = process.argv.includes('--lighthouse');
const networkAt = process.argv.indexOf('--network');
const network = networkAt > 0 ? process.argv[networkAt + 1] : null;
if (network && !PredefinedNetworkConditions[network]) {
  console.error(`--network: one of ${Object.keys(PredefinedNetworkConditions).join(', ')}`);
  process.exit(2);
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
// A score or a time to `digits` places, or '-' for one not given.
const shown = (value, digits) => (value === null ? '-' : value.toFixed(digits));
const spread = (xs) => `${Math.min(...xs).toFixed(2)}-${Math.max(...xs).toFixed(2)}`;

async function weight(dir) {
  console.log('file                  raw bytes   gzip -9 bytes');
  for (const name of (await readdir(dir)).sort()) {
    const body = await readFile(join(dir, name));
    const packed = gzipSync(body, { level: 9 }).length;
    const raw = String(body.length).padStart(10);
    console.log(`${name.padEnd(20)} ${raw} ${String(packed).padStart(15)}`);
  }
}

// Opens `url` (with `before` run on the tab first) and waits for its first
// frame: the tab, and that frame's time.
async function settle(session, url, ratio = 1, before = async () => {}) {
  const tab = await open(session, { url, ratio, before });
  const settled = await waitFor(() => evaluate(tab, () => window.shapesFirstFrameDone), 60000);
  if (!settled) throw new Error(`${url}: no frame at the viewport's size`);
  return { tab, settled };
}

async function confirmScene(tab) {
  const shown = await waitForScene(tab);
  if (!shown.ok) throw new Error(`${tab.page.url()}: the frame is not the scene: ${shown.report}`);
}

async function measure(session, url, isScene, ratio) {
  const { tab, settled } = await settle(session, url, ratio);
  if (isScene) await confirmScene(tab);
  const browser = session.browser.process().pid;
  const count = async () => [...await evaluate(tab, () => [window.shapesFrames, window.shapesPaints]),
    await treeCpuSeconds(browser), performance.now()];
  const [frames0, paints0, cpu0, t0] = await count();
  await sleep(seconds * 1000);
  const [frames1, paints1, cpu1, t1] = await count();
  const elapsed = (t1 - t0) / 1000;
  await tab.finish().catch(() => {});
  return {
    frame: settled,
    fps: (frames1 - frames0) / elapsed,
    paints: (paints1 - paints0) / elapsed,
    perShown: (frames1 - frames0) / (paints1 - paints0),
    cpu: (cpu1 - cpu0) / elapsed,
  };
}

// The first frame over `network`, as served (gzipped) and asking
// for no compression, interleaved.
async function overNetwork(session) {
  const conditions = PredefinedNetworkConditions[network];
  console.log(`first frame over ${network} (${JSON.stringify(conditions)}), ms`);
  console.log('run  gzipped   identity');
  const results = { gzipped: [], identity: [] };
  for (let run = 1; run <= runs; run++) {
    for (const coding of ['gzipped', 'identity']) {
      const sent = [];
      const { tab, settled } = await settle(session, session.url, 1, async (page) => {
        await page.emulateNetworkConditions(conditions);
        if (coding === 'identity') await page.setExtraHTTPHeaders({ 'Accept-Encoding': 'identity' });
        page.on('response', (r) => sent.push(r.headers()['content-encoding'] ?? 'identity'));
      });
      await confirmScene(tab);
      const expected = coding === 'gzipped' ? 'gzip' : 'identity';
      if (!sent.length || sent.some((c) => c !== expected)) {
        throw new Error(`${coding}: the responses came ${sent.join(', ')}`);
      }
      results[coding].push(settled);
      await tab.finish().catch(() => {});
    }
    console.log(`${String(run).padEnd(4)} ${results.gzipped.at(-1).toFixed(1).padStart(8)} ` +
      `${results.identity.at(-1).toFixed(1).padStart(10)}`);
  }
  const g = median(results.gzipped);
  const i = median(results.identity);
  console.log(`\nmedian gzipped ${g.toFixed(1)} (${spread(results.gzipped)}) identity ` +
    `${i.toFixed(1)} (${spread(results.identity)}) gzipped/identity ${(g / i).toFixed(3)}`);
}

// Lighthouse on the demo and the same-scene page, interleaved, `runs` times
// at each setting: each category's score and the total blocking time.
async function overLighthouse(sceneUrl) {
  const { audit, SETTINGS } = await import('../test/lighthouse.mjs');
  const categories = ['performance', 'accessibility', 'best-practices', 'seo'];
  const pages = [['shapes-demo', (await serve(process.env.SHAPES_WEB_PAGE))], ['same-scene', null]];
  try {
    for (const setting of SETTINGS) {
      console.log(`\nLighthouse, ${setting} settings`);
      console.log(`run  page          ${categories.map((c) => c.padStart(15)).join('')}   TBT ms`);
      const results = { 'shapes-demo': [], 'same-scene': [] };
      for (let run = 1; run <= runs; run++) {
        for (const [name, server] of pages) {
          const lhr = await audit(server ? server.url : sceneUrl, setting, categories);
          const r = { tbt: lhr.audits['total-blocking-time'].numericValue ?? null };
          for (const c of categories) r[c] = lhr.categories[c].score;
          results[name].push(r);
          console.log(`${String(run).padEnd(4)} ${name.padEnd(12)} ` +
            `${categories.map((c) => shown(r[c], 2).padStart(15)).join('')} ${shown(r.tbt, 0).padStart(8)}`);
          // A score Lighthouse could not give, with its reason.
          const unscored = categories.filter((c) => r[c] === null).map((c) =>
            `${c}: ${lhr.categories[c].auditRefs.map((ref) => lhr.audits[ref.id].errorMessage)
              .filter(Boolean)[0] ?? 'no score'}`);
          if (unscored.length) console.log(`     not scored: ${unscored.join('; ')}`);
        }
      }
      for (const [name] of pages) {
        const scored = (key) => results[name].map((r) => r[key]).filter((v) => v !== null);
        const m = (key, digits) => (scored(key).length ? median(scored(key)).toFixed(digits) : '-');
        const tbt = scored('tbt').length ? ` (${spread(scored('tbt'))})` : '';
        console.log(`median ${name.padEnd(12)} ${categories.map((c) => `${c} ${m(c, 2)}`).join(' ')} ` +
          `TBT ${m('tbt', 0)} ms${tbt}`);
      }
    }
  } finally {
    await pages[0][1].close();
  }
}

const references = await referencePages();
if (lighthouseRuns) {
  try {
    await overLighthouse(`${references.url}scene.html`);
  } finally {
    await references.close();
  }
  process.exit(0);
}
const session = await start();
if (network) {
  try {
    await weight(process.env.SHAPES_WEB_PAGE);
    console.log();
    await overNetwork(session);
  } finally {
    await references.close();
    await session.close();
  }
  process.exit(0);
}
const pages = [['shapes-demo', session.url, true], ['same-scene', `${references.url}scene.html`, true],
  ['bare-clear', `${references.url}bare.html`, false]];
const REFERENCES = ['same-scene', 'bare-clear'];
try {
  await weight(process.env.SHAPES_WEB_PAGE);
  const figures = ['frame', 'fps', 'paints', 'perShown', 'cpu'];
  const summary = [];
  for (const ratio of ratios) {
    console.log(`\ndevice pixel ratio ${ratio}`);
    console.log('run  page           frame ms      fps   paints/s  drawn/shown  cpu s/s');
    const results = Object.fromEntries(pages.map(([name]) => [name, []]));
    for (let run = 1; run <= runs; run++) {
      for (const [name, url, isScene] of pages) {
        const r = await measure(session, url, isScene, ratio);
        results[name].push(r);
        console.log(`${String(run).padEnd(4)} ${name.padEnd(12)} ${r.frame.toFixed(1).padStart(10)} ` +
          `${r.fps.toFixed(1).padStart(8)} ${r.paints.toFixed(1).padStart(10)} ` +
          `${r.perShown.toFixed(3).padStart(12)} ${r.cpu.toFixed(2).padStart(8)}`);
      }
    }
    console.log(`\nfigure      ${pages.map(([name]) => `${name} median (min-max)`.padEnd(30)).join('')}` +
      `${REFERENCES.map((name) => `against ${name} (min-max)`.padEnd(30)).join('')}`);
    const medians = {};
    for (const figure of figures) {
      const of = (name) => results[name].map((r) => r[figure]);
      const demo = of('shapes-demo');
      const ratiosTo = REFERENCES.map((name) => demo.map((x, i) => x / of(name)[i]));
      medians[figure] = { demo: median(demo), ratios: ratiosTo.map(median) };
      console.log(`${figure.padEnd(11)} ` +
        `${pages.map(([name]) => `${median(of(name)).toFixed(2)} (${spread(of(name))})`.padEnd(30)).join('')}` +
        `${ratiosTo.map((r) => `${median(r).toFixed(3)} (${spread(r)})`.padEnd(30)).join('')}`);
    }
    summary.push([ratio, medians]);
  }
  console.log();
  for (const [ratio, m] of summary) {
    REFERENCES.forEach((reference, i) => {
      console.log(`ratio ${ratio} against ${reference}: drawn_per_shown ${m.perShown.demo.toFixed(3)} ` +
        `cpu_ratio ${m.cpu.ratios[i].toFixed(3)} paints_ratio ${m.paints.ratios[i].toFixed(3)} ` +
        `frame_ratio ${m.frame.ratios[i].toFixed(3)} fps_ratio ${m.fps.ratios[i].toFixed(3)}`);
    });
  }
} finally {
  await references.close();
  await session.close();
}
