// The page in headless Chromium as a 540x960 phone with a touch screen: a finger starts the
// game and steers the worker, the autoplayer opens something, and a reload of the page still
// shows it open (the saves were kept in IndexedDB). Needs the web build in build/web/
// (scripts/web-test.sh builds it first).
//   node --test tests/web/
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { serve } from '../../scripts/serve-web.mjs';
import { launch } from './browser.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const site = join(root, 'build', 'web');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const distance = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);

// SwiftShader draws a frame in a fifth of a second or more on a busy machine; game time runs
// at the wall clock's pace anyway (frames report their real length), so waits are in seconds.
test('the page on a phone', { timeout: 10 * 60 * 1000 }, async (t) => {
  assert.ok(existsSync(join(site, 'index.html')), `no web build in ${site}: run scripts/web.sh --build`);
  const server = await serve(site, 0);
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    server.close();
  });
  const page = await browser.newPage();
  await page.emulatePhone(540, 960);
  const base = `http://127.0.0.1:${server.address().port}/`;
  const report = async () => JSON.parse(await page.eval('tombwright.report()'));
  const tap = (x, y) => page.drag([x, y], [x, y], { steps: 1 });

  // From the boot screen into the island, with a tap as a player starts.
  async function startIsland() {
    await page.waitFor('window.tombwright && tombwright.state().frames > 3', 120, 'the first frames');
    for (let tries = 0; tries < 10 && !(await report()).worker; ++tries) {
      await tap(270, 700);
      await sleep(1000);
    }
    await page.waitFor('!!JSON.parse(tombwright.report()).worker', 60, 'the island');
  }

  await t.test('the canvas fills the phone and follows a rotation; a finger steers the worker', async () => {
    await page.goto(base);
    await startIsland();
    const state = await page.eval('tombwright.state()');
    assert.equal(state.storage, 'indexeddb', 'the saves live in IndexedDB');
    assert.ok(state.firstFrame > 0, 'the first frame was shown');
    assert.deepEqual(await page.eval('[canvas.width, canvas.height]'), [540, 960]);
    await page.send('Emulation.setDeviceMetricsOverride', { width: 960, height: 540, deviceScaleFactor: 1, mobile: true });
    await page.waitFor('canvas.width === 960 && canvas.height === 540', 10, 'the canvas to follow a rotation');
    await page.emulatePhone(540, 960);
    await page.waitFor('canvas.width === 540 && canvas.height === 960', 10, 'the canvas back upright');

    // Each tap closes the guide on screen; then a drag walks.
    for (let tries = 0; tries < 8 && (await report()).guide !== null; ++tries) {
      await tap(270, 480);
      await sleep(700);
    }
    const before = await report();
    await page.drag([270, 600], [270, 450], { steps: 10, holdMs: 1500 });
    await sleep(300);
    const after = await report();
    assert.ok(after.frames > before.frames + 3, `frames advance (${before.frames} -> ${after.frames})`);
    const moved = distance(before.worker.position, after.worker.position);
    assert.ok(moved > 1, `the worker walks under the finger (moved ${moved.toFixed(2)} from ${before.worker.position})`);
  });

  let start = 0, opened = 0;
  await t.test('the autoplayer opens something', async () => {
    await page.goto(base + '?autoplay=1');
    await page.waitFor('window.tombwright && !!JSON.parse(tombwright.report()).worker', 120, 'the island under the autoplayer');
    // The Axe's chest, then the first tile. A chest opened in an earlier game is hidden (its
    // tool is handed out), so only the tile still counts after the reload.
    start = (await report()).unlockables.open;
    await page.waitFor(`JSON.parse(tombwright.report()).unlockables.open >= ${start + 2}`, 300, 'a chest and a tile opened by the autoplayer');
    opened = (await report()).unlockables.open;
    await page.eval('tombwright.synced()');
  });

  await t.test('a reload shows it still open', async () => {
    assert.ok(opened > 0, 'the autoplayer opened something before');
    await page.goto(base);
    await startIsland();
    const r = await report();
    assert.ok(r.unlockables.open > start, `open after the reload: ${r.unlockables.open}, at the start: ${start}, before the reload: ${opened}`);
    assert.equal(r.saves.failed, 0);
  });

  await t.test('the canvas draws at the pixel ratio of a high-density phone', async () => {
    await page.emulatePhone(540, 960, 2);
    await page.goto(base + '?scene=WorkerYard');
    await page.waitFor('window.tombwright && tombwright.state().frames > 3', 120, 'the first frames');
    assert.deepEqual(await page.eval('[canvas.width, canvas.height]'), [1080, 1920]);
    await page.emulatePhone(540, 960);
  });

  await t.test('a wrong address option is named on the page, and the game does not start', async () => {
    await page.goto(base + '?seed=many');
    await page.waitFor('document.getElementById("message").textContent.includes("--seed")', 60, 'the message');
    assert.equal((await page.eval('tombwright.state()')).frames, 0);
  });
});
