// The Node.js each supported Debian release ships runs the browser tests'
// npm packages: every package in package-lock.json whose `engines` names a
// node range takes that release's version (npm's semver module, a
// package of the lock's own), and package.json's `engines` says no more than the tightest of
// them. The versions are data/debian-nodejs.json, as `apt-cache policy
// nodejs` gave them for each release's main and security suites (the look-up
// is dated in docs/record.md); the releases are the ones the newcomer tests
// follow (SHAPES_DEBIAN_RELEASES). The node running this test must take
// package.json's range too.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';

import { required } from './processes.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const web = join(here, '..');
const semver = createRequire(join(web, 'package.json'))('semver');
const json = async (file) => JSON.parse(await readFile(file, 'utf8'));

const lock = await json(join(web, 'package-lock.json'));
const project = await json(join(web, 'package.json'));
const versions = await json(join(here, 'data', 'debian-nodejs.json'));
const releases = required('SHAPES_DEBIAN_RELEASES').split(',');

// Each locked package with a node range: [path in the lock, range].
const ranges = Object.entries(lock.packages)
  .filter(([path, entry]) => path && entry.engines?.node)
  .map(([path, entry]) => [path.replace(/^node_modules\//, ''), entry.engines.node]);

test('the lock file names node ranges, each one semver reads', () => {
  assert.ok(ranges.length > 0, 'package-lock.json names no engines');
  for (const [name, range] of ranges) {
    assert.ok(semver.validRange(range), `${name}'s engines.node '${range}'`);
  }
});

test('every supported release has its Node.js version in the table', () => {
  for (const release of releases) {
    assert.ok(semver.valid(versions[release]), `${release}: '${versions[release]}'`);
  }
});

for (const release of releases) {
  test(`every locked package runs on ${release}'s Node.js`, () => {
    const version = versions[release];
    const refused = ranges.filter(([, range]) => !semver.satisfies(version, range))
      .map(([name, range]) => `${name} (${range})`);
    assert.deepEqual(refused, [], `packages whose engines refuse node ${version}`);
  });
}

test('package.json\'s engines is within every locked package\'s', () => {
  const claimed = project.engines?.node;
  assert.ok(semver.validRange(claimed), `package.json's engines.node '${claimed}'`);
  const wider = ranges.filter(([, range]) => !semver.subset(claimed, range))
    .map(([name, range]) => `${name} (${range})`);
  assert.deepEqual(wider, [], `package.json says node ${claimed}, which these do not take`);
  for (const release of releases) {
    assert.ok(semver.satisfies(versions[release], claimed), `${release}'s ${versions[release]}`);
  }
  assert.ok(semver.satisfies(process.version, claimed), `the node here, ${process.version}`);
});
