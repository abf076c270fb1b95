// The configure's refusal of an Emscripten that lacks an internal the
// restore of a lost context calls (web/emscripten-internals.cmake, of the
// list in web/lib/internals.json): the Emscripten here passes, a copy of
// its sources without any one of them is refused, naming it, and so are
// lists that name what the objects do not have.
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

// Runs the check on the Emscripten at `dir`, of the page's list or `list`:
// its exit code and what it said (a refusal's lines joined, as CMake wraps
// them).
function checkAt(dir, list) {
  const args = list ? [`-DSHAPES_INTERNALS=${list}`] : [];
  return run('cmake', [`-DEMSCRIPTEN_ROOT_PATH=${dir}`, ...args, '-P', check])
    .then(({ stdout, stderr }) => ({ code: 0, said: stdout + stderr }),
      (e) => ({ code: e.code, said: `${e.stdout}${e.stderr}`.replace(/\s+/g, ' ') }));
}

test('the Emscripten here has every internal the restore calls', async () => {
  const { code, said } = await checkAt(root);
  assert.equal(code, 0, said);
});

// Each internal the page calls (lib/internals.json, the list the build
// checks), and the source that defines its object.
const LIST = join(dirname(check), 'lib', 'internals.json');
const listed = JSON.parse(await readFile(LIST, 'utf8'));
const INTERNALS = Object.entries(listed).flatMap(([owner, names]) =>
  names.map((name) => [owner, name]));

// The source of Emscripten's that defines `owner`.
async function definer(owner) {
  for (const source of SOURCES) {
    if ((await readFile(join(root, 'src', source), 'utf8')).includes(`\n  $${owner}: {\n`)) {
      return source;
    }
  }
  throw new Error(`no source of ${root} defines ${owner}`);
}

test('the list names internals', () => assert.ok(INTERNALS.length > 0, LIST));

// A copy of the Emscripten here's version and sources, in the folder `name`.
async function copyOfRoot(name) {
  const dir = join(work, name);
  await mkdir(join(dir, 'src'), { recursive: true });
  await cp(join(root, 'emscripten-version.txt'), join(dir, 'emscripten-version.txt'));
  for (const source of SOURCES) await cp(join(root, 'src', source), join(dir, 'src', source));
  return dir;
}

for (const [owner, name] of INTERNALS) {
  const internal = `${owner}.${name}`;
  test(`an Emscripten without ${internal} is refused, by that name`, async () => {
    const dir = await copyOfRoot(internal);
    const file = join(dir, 'src', await definer(owner));
    const text = await readFile(file, 'utf8');
    const renamed = text.replace(new RegExp(`^( *)${name}: `, 'gm'), `$1${name}Renamed: `);
    assert.notEqual(renamed, text, `${file} defines ${name}`);
    await writeFile(file, renamed);
    const { code, said } = await checkAt(dir);
    assert.notEqual(code, 0, said);
    assert.match(said, new RegExp(`has none of ${internal.replace('.', '\\.')}\\b`));
  });
}

// Lists the check must refuse on the Emscripten here, and the internals it
// names: a name that another object has, and a list wrapped over lines (as
// a formatter may wrap it) with a name no object has.
const REFUSED = [
  ['names of another object', '{"GL": ["generateTempBuffers", "MapTreeLib", "init"]}',
    'GL.MapTreeLib, GL.init'],
  ['a wrapped list', '{\n  "GL": [\n    "generateTempBuffers",\n    "missing"\n  ]\n}\n',
    'GL.missing'],
  ['an object Emscripten lacks', '{"GLMissing": ["init"]}', 'GLMissing.init'],
];

for (const [what, list, named] of REFUSED) {
  test(`a list with ${what} is refused, naming ${named}`, async () => {
    const file = join(work, `${what.replace(/ /g, '-')}.json`);
    await writeFile(file, list);
    const { code, said } = await checkAt(root, file);
    assert.notEqual(code, 0, said);
    assert.match(said, new RegExp(`has none of ${named.replace(/\./g, '\\.')},? which`));
  });
}

for (const [what, list] of [['no object', '{}'], ['an object with no names', '{"GL": []}'],
  ['what is not JSON', "GL: ['generateTempBuffers']"]]) {
  test(`a list of ${what} is refused`, async () => {
    const file = join(work, `${what.replace(/ /g, '-')}.json`);
    await writeFile(file, list);
    const { code, said } = await checkAt(root, file);
    assert.notEqual(code, 0, said);
    assert.match(said, /lists no internals/);
  });
}

// Copies of the Emscripten here that the check cannot read as one, each
// refused with the reason: a copy changed by `change(dir)`, and what the
// refusal says.
const last = Object.keys(listed).at(-1);
const UNREADABLE = [
  ['no version file', (dir) => rm(join(dir, 'emscripten-version.txt')), /gives no version \(''\)/],
  ['a version that is none', (dir) => writeFile(join(dir, 'emscripten-version.txt'), 'unknown\n'),
    /gives no version \('unknown'\)/],
  // Cut at the object's closing brace: every name is still in what is left.
  [`$${last}'s object with no closing brace`, async (dir) => {
    const file = join(dir, 'src', await definer(last));
    const text = await readFile(file, 'utf8');
    const start = text.indexOf(`\n  $${last}: {\n`);
    await writeFile(file, text.slice(0, text.indexOf('\n  }', start)));
  }, new RegExp(`\\$${last} has no closing`)],
];

for (const [what, change, said] of UNREADABLE) {
  test(`an Emscripten with ${what} is refused, saying why`, async () => {
    const dir = await copyOfRoot(what.replace(/\W+/g, '-'));
    await change(dir);
    const result = await checkAt(dir);
    assert.notEqual(result.code, 0, result.said);
    assert.match(result.said, said);
  });
}
