// A server in front of the page's that adds the instrument to each HTML
// page, first thing in its head: WebDriver has no way to run a script
// before the page's own.
import { createServer } from 'node:http';

import { instrument } from './instrument.mjs';
import { cancel, request } from './requests.mjs';

// The proxy for the server at `target`: { url, close() }. What the browser
// asks it for is fetched from there; close() cancels what is still being
// fetched, and the browser's request gets no answer.
export async function instrumentingProxy(target) {
  const script = `<script>(${instrument})(true)</script>`;
  const fetching = new Set();
  const server = createServer((asked, response) => {
    const url = new URL(asked.url, target);
    request(`GET ${url} (for the browser)`, async (signal) => {
      const upstream = await fetch(url, { signal });
      let body = Buffer.from(await upstream.arrayBuffer());
      const type = upstream.headers.get('content-type') || 'application/octet-stream';
      if (type.startsWith('text/html')) {
        body = Buffer.from(body.toString().replace('<head>', `<head>${script}`));
      }
      response.writeHead(upstream.status, { 'Content-Type': type, 'Content-Length': body.length });
      response.end(body);
    }, { group: fetching }).catch(() => response.destroy());
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: async () => {
      await cancel(fetching);
      await new Promise((done) => {
        server.close(done);
        server.closeAllConnections();
      });
    },
  };
}
