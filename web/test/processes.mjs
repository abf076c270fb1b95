// The processes and waits the browser tests run on: the programs ctest
// names in the environment, polling, a free port, ending a child, the
// harness's virtual desktop for a headful browser, and the CPU time a
// process tree has used (for the benchmark).
import { spawn } from 'node:child_process';
import { readdir, readFile } from 'node:fs/promises';
import { createServer } from 'node:net';

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `probe` until it returns something truthy; that, or the last value
// after `timeout` ms.
export async function waitFor(probe, timeout = 10000, every = 50) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (value || Date.now() > end) return value;
    await sleep(every);
  }
}

// The environment variable `name`, which ctest (or scripts/web) sets.
export function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (ctest sets it)`);
  return value;
}

// `promise`, or a rejection after `ms`.
export function within(ms, promise) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`no answer in ${ms} ms`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// A free TCP port on 127.0.0.1 at the time of asking.
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Ends a child process: asked by `ask` (SIGTERM unless given), and made to
// after `grace` ms.
export async function end(child, ask = () => child.kill(), grace = 1000) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const gone = new Promise((done) => child.once('exit', done));
  ask();
  const timer = setTimeout(() => child.kill('SIGKILL'), grace);
  await gone;
  clearTimeout(timer);
  for (const stream of child.stdio) stream?.destroy();
}

// A virtual desktop of the harness's (shapes-hold-desktop, SHAPES_HOLD_DESKTOP): its
// own X server with openbox, of 1280x1024 pixels times `scale`, ready to
// take windows in, and ended with all it started when close() is called or
// this process goes. { env, close() }.
export async function virtualDesktop(scale = 1) {
  const size = `${1280 * scale}x${1024 * scale}`;
  const holder = spawn(required('SHAPES_HOLD_DESKTOP'), ['--size', size],
    { stdio: ['pipe', 'pipe', 'pipe'] });
  process.once('exit', () => holder.kill('SIGKILL'));
  let said = '';
  holder.stderr.on('data', (d) => (said += d));
  const lines = await new Promise((resolve, reject) => {
    let text = '';
    holder.stdout.on('data', (d) => {
      text += d;
      if (text.includes('\n\n')) resolve(text.split('\n\n')[0].split('\n'));
    });
    holder.once('exit', (code, signal) =>
      reject(new Error(`no virtual desktop (${code ?? signal}): ${said.trim()}`)));
  });
  const env = Object.fromEntries(lines.map((l) => [l.slice(0, l.indexOf('=')),
    l.slice(l.indexOf('=') + 1)]));
  // Its standard input closed, it ends the desktop.
  const close = () => end(holder, () => holder.stdin.end(), 10000);
  return { env, close };
}

// The CPU time, user and system, in seconds, that the process `pid` and
// every process under it have used so far, as /proc gives it.
export async function treeCpuSeconds(pid) {
  const stats = new Map();
  for (const name of await readdir('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const text = await readFile(`/proc/${name}/stat`, 'utf8').catch(() => null);
    if (!text) continue;
    // The fields after the command's name, which is in parentheses and may
    // hold anything: state, ppid, ... utime is the 14th field, stime the 15th.
    const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
    stats.set(Number(name), { parent: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
  }
  const tree = new Set([pid]);
  for (let grown = true; grown;) {
    grown = false;
    for (const [child, { parent }] of stats) {
      if (tree.has(parent) && !tree.has(child)) {
        tree.add(child);
        grown = true;
      }
    }
  }
  let ticks = 0;
  for (const member of tree) ticks += stats.get(member)?.ticks ?? 0;
  // Linux's USER_HZ, which /proc counts in, is 100 on every architecture.
  return ticks / 100;
}
