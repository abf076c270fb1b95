// The benchmark's reference pages (bare.html and scene.html, beside this
// file), served from a folder of their own: bare.html as it is, and
// scene.html with the scene the tests check against, as
// `shapes-scene-check --scene` prints it (SHAPES_SCENE_CHECK), in the one
// place the page keeps for it (@SCENE@).
import { execFile } from 'node:child_process';
import { copyFile, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { serve } from '../serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));

// Resolves to serve()'s { url, port, close() }; close() also removes the
// folder.
export async function referencePages() {
  const check = process.env.SHAPES_SCENE_CHECK;
  if (!check) throw new Error('SHAPES_SCENE_CHECK is not set');
  const { stdout: scene } = await promisify(execFile)(check, ['--scene']);
  const page = await readFile(join(here, 'scene.html'), 'utf8');
  if (page.split('@SCENE@').length !== 2) throw new Error('scene.html has no one @SCENE@');
  const dir = await mkdtemp(join(tmpdir(), 'shapes-references-'));
  await writeFile(join(dir, 'scene.html'), page.replace('@SCENE@', () => scene.trim()));
  await copyFile(join(here, 'bare.html'), join(dir, 'bare.html'));
  const server = await serve(dir);
  return {
    ...server,
    close: async () => {
      await server.close();
      await rm(dir, { recursive: true, force: true });
    },
  };
}
