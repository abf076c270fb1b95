// The requests the browser tests make over the network themselves: each is
// kept from its start until it has settled, body and all, so that nothing a
// test started outlives it. A test that ends with one still running fails,
// naming the test and the request, and what it left is cancelled first.
// cancel() is for what a test's end leaves to its closing (a driver that
// does not answer in time) and for a module's own requests when it closes
// (proxy.mjs: those the browser asked it for).
import { afterEach } from 'node:test';

const running = new Set();

// Runs `work(signal)`, the request `what` (its method and URL), which
// stops when `signal` aborts; its result. With `timeout` it is aborted after
// that many ms; with `group` (a Set) it is in that group while it runs.
export function request(what, work, { timeout, group } = {}) {
  const controller = new AbortController();
  const timer = timeout === undefined ? null : setTimeout(() =>
    controller.abort(new Error(`${what}: no answer in ${timeout} ms`)), timeout);
  const job = { what, controller };
  running.add(job);
  group?.add(job);
  const done = Promise.resolve().then(() => work(controller.signal)).finally(() => {
    clearTimeout(timer);
    running.delete(job);
    group?.delete(job);
  });
  job.settled = done.then(() => {}, () => {});
  return done;
}

// Aborts each request of `jobs` that is running (by default, every one)
// and waits until each has settled.
export async function cancel(jobs = running) {
  const now = [...jobs];
  for (const job of now) job.controller.abort(new Error(`${job.what}: cancelled`));
  await Promise.all(now.map((job) => job.settled));
}

// In a file that node's test runner runs (it tells the file so in
// NODE_TEST_CONTEXT), after each test; a plain script, the benchmark, has
// no tests, and a hook would make it print a test report of none.
if (process.env.NODE_TEST_CONTEXT) {
  afterEach(async (t) => {
    const left = [...running].map((job) => job.what);
    if (left.length === 0) return;
    await cancel();
    throw new Error(`test "${t.name}" ended with ${left.length} request(s) still running: ` +
      left.join(', '));
  });
}
