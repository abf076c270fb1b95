// A server in front of the page's that adds the instrument to each HTML
// page, first thing in its head: WebDriver has no way to run a script
// before the page's own.
import { createServer } from 'node:http';

import { instrument } from './instrument.mjs';

// The proxy for the server at `target`: { url, close() }.
export async function instrumentingProxy(target) {
  const script = `<script>(${instrument})(true)</script>`;
  const server = createServer(async (request, response) => {
    const upstream = await fetch(new URL(request.url, target));
    let body = Buffer.from(await upstream.arrayBuffer());
    const type = upstream.headers.get('content-type') || 'application/octet-stream';
    if (type.startsWith('text/html')) {
      body = Buffer.from(body.toString().replace('<head>', `<head>${script}`));
    }
    response.writeHead(upstream.status, { 'Content-Type': type, 'Content-Length': body.length });
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((done) => {
      server.close(done);
      server.closeAllConnections();
    }),
  };
}
