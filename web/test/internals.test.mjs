// The configure's refusal of an Emscripten that lacks an internal the
// restore of a lost context calls (web/emscripten-internals.cmake): the
// Emscripten here passes, and a copy of its sources without any one of
// them is refused, naming it.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { cp, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';

import { required } from './processes.mjs';

const run = promisify(execFile);
const check = join(dirname(fileURLToPath(import.meta.url)), '..', 'emscripten-internals.cmake');
const SOURCES = ['library_webgl.js', 'library_glemu.js'];

let root;
let work;
before(async () => {
  root = required('SHAPES_EMSCRIPTEN_ROOT');
  work = await mkdtemp(join(tmpdir(), 'shapes-internals-'));
});
after(() => work && rm(work, { recursive: true, force: true }));

// Runs the check on the Emscripten at `dir`: its exit code and what it said
// (a refusal's lines joined, as CMake wraps them).
function checkAt(dir) {
  return run('cmake', [`-DEMSCRIPTEN_ROOT_PATH=${dir}`, '-P', check])
    .then(({ stdout, stderr }) => ({ code: 0, said: stdout + stderr }),
      (e) => ({ code: e.code, said: `${e.stdout}${e.stderr}`.replace(/\s+/g, ' ') }));
}

test('the Emscripten here has every internal the restore calls', async () => {
  const { code, said } = await checkAt(root);
  assert.equal(code, 0, said);
});

// Each internal, and the source that defines it.
const INTERNALS = [
  ['GL.generateTempBuffers', 'library_webgl.js'],
  ['GLImmediate.MapTreeLib', 'library_glemu.js'], ['GLImmediate.rendererCache', 'library_glemu.js'],
  ['GLImmediate.currentRenderer', 'library_glemu.js'], ['GLImmediate.lastRenderer', 'library_glemu.js'],
  ['GLImmediate.lastArrayBuffer', 'library_glemu.js'], ['GLImmediate.lastProgram', 'library_glemu.js'],
];

for (const [internal, source] of INTERNALS) {
  test(`an Emscripten without ${internal} is refused, by that name`, async () => {
    const dir = join(work, internal);
    await mkdir(join(dir, 'src'), { recursive: true });
    await cp(join(root, 'emscripten-version.txt'), join(dir, 'emscripten-version.txt'));
    for (const name of SOURCES) await cp(join(root, 'src', name), join(dir, 'src', name));
    const name = internal.split('.')[1];
    const file = join(dir, 'src', source);
    const text = await readFile(file, 'utf8');
    const renamed = text.replace(new RegExp(`^( *)${name}: `, 'gm'), `$1${name}Renamed: `);
    assert.notEqual(renamed, text, `${source} defines ${name}`);
    await writeFile(file, renamed);
    const { code, said } = await checkAt(dir);
    assert.notEqual(code, 0, said);
    assert.match(said, new RegExp(`has none of ${internal.replace('.', '\\.')}\\b`));
  });
}
