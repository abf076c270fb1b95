// Lighthouse's audits that do not depend on timing, at its mobile and
// desktop settings: accessibility, best practices and SEO, every scored
// audit at its full score. A shortfall is named by the audit's id. (The
// performance category is timing: the benchmark measures it, with
// web/bench/bench.mjs --lighthouse.)
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { serve } from '../serve.mjs';
import { SETTINGS, audit, shortfalls } from './lighthouse.mjs';

const CATEGORIES = ['accessibility', 'best-practices', 'seo'];

let server;
before(async () => (server = await serve(process.env.SHAPES_WEB_PAGE)));
after(() => server?.close());

for (const setting of SETTINGS) {
  test(`at the ${setting} settings every audit of ${CATEGORIES.join(', ')} is at full score`,
    async () => {
      const lhr = await audit(server.url, setting, CATEGORIES);
      const below = CATEGORIES.flatMap((category) =>
        shortfalls(lhr, category).map((audit) => `${category}: ${audit}`));
      assert.deepEqual(below, [], 'audits below full score');
      for (const category of CATEGORIES) {
        assert.equal(lhr.categories[category].score, 1, `${category}'s score`);
      }
    });
}
