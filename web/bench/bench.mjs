// The web page against a bare page that only clears a WebGL canvas, in the
// same browser run, interleaved A B A B:
//   node web/bench/bench.mjs [--runs N] [--seconds S]
// (defaults 5 runs, 4 s each). Needs SHAPES_WEB_PAGE (the built page) and
// SHAPES_SCENE_CHECK, as scripts/web --bench sets them. Reports the page's
// weight, and for each page the time from navigation to its first settled
// frame (the first drawn at the viewport's size; for the demo, a screenshot
// then confirms the scene), its frames per second and the browser's paints
// per second; then medians, the median of the pair-by-pair ratios, and the
// spread (min-max).
import { readFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

import { serve } from '../serve.mjs';
import { evaluate, open, sleep, start, waitFor, waitForScene } from '../test/browser.mjs';

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 ? Number(process.argv[at + 1]) : fallback;
}
const runs = option('--runs', 5);
const seconds = option('--seconds', 4);

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const spread = (xs) => `${Math.min(...xs).toFixed(2)}-${Math.max(...xs).toFixed(2)}`;

async function weight(dir) {
  console.log('file        raw bytes   gzip -9 bytes');
  for (const name of ['index.wasm', 'index.js', 'index.html']) {
    const body = await readFile(join(dir, name));
    const packed = gzipSync(body, { level: 9 }).length;
    const raw = String(body.length).padStart(10);
    console.log(`${name.padEnd(10)} ${raw} ${String(packed).padStart(15)}`);
  }
}

async function measure(session, url, isDemo) {
  const tab = await open(session, { url });
  const settled = await waitFor(() => evaluate(tab, () => window.shapesFirstFullFrame), 20000);
  if (!settled) throw new Error(`${url}: no frame at the viewport's size`);
  if (isDemo) {
    const { width, height } = await evaluate(tab, () => ({
      width: innerWidth,
      height: innerHeight,
    }));
    const shown = await waitForScene(tab, width, height);
    if (!shown.ok) throw new Error(`the demo's frame is not the scene: ${shown.report}`);
  }
  const count = () => evaluate(tab, () => [window.shapesFrames, window.shapesPaints]);
  const [frames0, paints0] = await count();
  const t0 = performance.now();
  await sleep(seconds * 1000);
  const [frames1, paints1] = await count();
  const elapsed = (performance.now() - t0) / 1000;
  await tab.finish().catch(() => {});
  return {
    startup: settled,
    fps: (frames1 - frames0) / elapsed,
    paints: (paints1 - paints0) / elapsed,
  };
}

const session = await start();
const bare = await serve(dirname(fileURLToPath(import.meta.url)));
const pages = [['shapes-demo', session.url, true], ['bare-clear', `${bare.url}bare.html`, false]];
try {
  await weight(process.env.SHAPES_WEB_PAGE);
  console.log('\nrun  page           startup ms      fps   paints/s');
  const results = { 'shapes-demo': [], 'bare-clear': [] };
  for (let run = 1; run <= runs; run++) {
    for (const [name, url, isDemo] of pages) {
      const r = await measure(session, url, isDemo);
      results[name].push(r);
      console.log(`${String(run).padEnd(4)} ${name.padEnd(12)} ${r.startup.toFixed(1).padStart(12)} ` +
        `${r.fps.toFixed(1).padStart(8)} ${r.paints.toFixed(1).padStart(10)}`);
    }
  }
  console.log('\nfigure      shapes-demo median (min-max)   bare-clear median (min-max)   ratio median (min-max)');
  const ratios = {};
  for (const figure of ['startup', 'fps', 'paints']) {
    const a = results['shapes-demo'].map((r) => r[figure]);
    const b = results['bare-clear'].map((r) => r[figure]);
    const ratio = a.map((x, i) => x / b[i]);
    ratios[figure] = median(ratio);
    console.log(`${figure.padEnd(11)} ${`${median(a).toFixed(1)} (${spread(a)})`.padEnd(30)} ` +
      `${`${median(b).toFixed(1)} (${spread(b)})`.padEnd(29)} ${median(ratio).toFixed(3)} (${spread(ratio)})`);
  }
  console.log(`\nfps_ratio ${ratios.fps.toFixed(3)} startup_ratio ${ratios.startup.toFixed(3)} ` +
    `paints_ratio ${ratios.paints.toFixed(3)}`);
} finally {
  await bare.close();
  await session.close();
}
