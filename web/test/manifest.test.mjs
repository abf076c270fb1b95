// The page as an installable web app: the manifest the page links parses
// and says what "Add to Home screen" needs, and each icon it names is
// served with its type and is the program's icon, judged by the same check
// as the window's (shapes-icon-check); the favicon is the one picture.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';

import { serve } from '../serve.mjs';
import { request } from './requests.mjs';

const run = promisify(execFile);
let server;
let work;
before(async () => {
  server = await serve(process.env.SHAPES_WEB_PAGE);
  work = await mkdtemp(join(tmpdir(), 'shapes-manifest-'));
});
after(async () => {
  await server?.close();
  await rm(work, { recursive: true, force: true });
});

// The response to a GET of `path` on the page's server: its type and body.
function get(path) {
  return request(`GET ${path}`, async (signal) => {
    const response = await fetch(new URL(path, server.url), { signal });
    assert.equal(response.status, 200, `${path}: status ${response.status}`);
    return { type: response.headers.get('content-type'),
      body: Buffer.from(await response.arrayBuffer()) };
  });
}

// The manifest the page links, parsed.
async function manifest() {
  const page = (await get('/')).body.toString();
  const link = page.match(/<link rel="manifest" href="([^"]+)">/);
  assert.ok(link, 'the page links no manifest');
  const { type, body } = await get(link[1]);
  assert.equal(type, 'application/manifest+json');
  return JSON.parse(body.toString());
}

test('the manifest names the app, full screen on black', async () => {
  const m = await manifest();
  assert.equal(typeof m.name, 'string');
  assert.ok(m.name.length > 0 && m.short_name.length > 0 && m.short_name.length <= 12,
    `name '${m.name}', short name '${m.short_name}'`);
  assert.equal(m.display, 'fullscreen');
  assert.equal(m.background_color, '#000000');
  assert.equal(m.theme_color, '#000000');
});

test('its icons, 192 and 512 pixels among them, load and are the icon', async () => {
  const { icons } = await manifest();
  const pngs = icons.filter((icon) => icon.type === 'image/png');
  assert.deepEqual(pngs.map((icon) => icon.sizes).sort(), ['192x192', '512x512']);
  for (const icon of pngs) {
    const { type, body } = await get(icon.src);
    assert.equal(type, icon.type, `${icon.src} is served as ${type}`);
    const file = join(work, `icon-${icon.sizes}.png`);
    await writeFile(file, body);
    const check = await run(process.env.SHAPES_ICON_CHECK, ['--size', icon.sizes, file])
      .then(({ stdout }) => ({ code: 0, stdout }), ({ code, stdout }) => ({ code, stdout }));
    assert.equal(check.code, 0, `${icon.src}: ${check.stdout}`);
  }
  const scalable = icons.filter((icon) => icon.type === 'image/svg+xml');
  assert.deepEqual(scalable.map((icon) => [icon.src, icon.sizes]), [['favicon.svg', 'any']]);
});

test('the favicon is the one picture', async () => {
  const { type, body } = await get('favicon.svg');
  assert.equal(type, 'image/svg+xml');
  assert.deepEqual(body, await readFile(process.env.SHAPES_ICON_SVG));
});
