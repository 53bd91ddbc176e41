// The page in headless Chromium as a 540x960 phone with a touch screen: a finger starts the
// game and steers the worker, the autoplayer opens something, a fresh game is played by touch
// alone up to its first bought tile, and a reload of the page still shows what was opened
// (the saves were kept in IndexedDB). Needs the web build in build/web/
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

// A phone with the page's server and a browser of its own (a fresh profile: no saves yet).
async function phone(t) {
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
  return { page, base, report, tap, startIsland };
}

test('the page on a phone', { timeout: 10 * 60 * 1000 }, async (t) => {
  const { page, base, report, tap, startIsland } = await phone(t);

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

    // A tap on the guide's panel closes the guide on screen (a guide that asks for a step
    // stays while the player walks, so a tap beside it would not); then a drag walks. The
    // next guide may hold play while it types and its close-up glides back to the worker,
    // so a drag that found play held is made again, as a player would.
    let before, after, moved = 0;
    for (let tries = 0; tries < 6 && moved <= 1; ++tries) {
      for (let taps = 0; taps < 4 && (await report()).guide !== null; ++taps) {
        await tap(270, 770);
        await sleep(700);
      }
      before = await report();
      await page.drag([270, 600], [270, 450], { steps: 10, holdMs: 2500 });
      await sleep(300);
      after = await report();
      moved = distance(before.worker.position, after.worker.position);
    }
    assert.ok(after.frames > before.frames + 3, `frames advance (${before.frames} -> ${after.frames})`);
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

// The start tile as the island's scene lays it out, in world (x, z); the worker starts at (0, -6).
const startTile = {
  coins: [[-6, 4], [-1, 7]],  // the two loose coins, 10 each
  chestPad: [0, 2],          // the Axe's chest stands at (4, 3), its pad 4 to the left: 20 coins
  tree: [-5, -5],            // the start tile's one tree
  landPad: [6.5, 0],         // on the east edge, for the tile at (18, 0): 10 wood
};

test('a fresh game played by touch, from the first guide to the first bought tile', { timeout: 8 * 60 * 1000 }, async (t) => {
  const { page, base, report, tap, startIsland } = await phone(t);
  await page.goto(base);
  await startIsland();
  const where = (r) => `worker at (${r.worker.position.map((v) => v.toFixed(1))}), materials ${JSON.stringify(r.materials)}, ` +
    `open ${r.unlockables.open}, guide ${r.guide ? JSON.stringify(r.guide.text.slice(0, 40)) : 'none'}`;

  // One finger, steered from where the report puts the worker: pressed at `anchor`, dragged
  // up to `reach` pixels toward the goal (screen x is world x, up the screen is north, +z),
  // slower near it, lifted there. A press made while play is paused never walks: a finger
  // that has not moved the worker in a while is lifted and pressed again.
  const anchor = [270, 420], reach = 100;
  let down = false, pressedAt = 0, pressedFrom = null;
  const read = [];  // the guides tapped away, in order
  async function lift() {
    if (!down) return;
    await page.touch('touchEnd');
    down = false;
  }
  async function step(goal, arrive) {
    const r = await report();
    if (r.guide !== null) {
      // A guide is read and tapped away on its panel, at the bottom of the screen.
      if (read.at(-1) !== r.guide.text) read.push(r.guide.text);
      await lift();
      await tap(270, 770);
      await sleep(400);
      return r;
    }
    const here = r.worker.position;
    const dx = goal[0] - here[0], dz = goal[1] - here[2];
    const d = Math.hypot(dx, dz);
    if (d < arrive) {
      await lift();
      await sleep(100);
      return r;
    }
    if (down && Date.now() - pressedAt > 800 && Math.hypot(here[0] - pressedFrom[0], here[2] - pressedFrom[2]) < 0.05) await lift();
    if (!down) {
      await page.touch('touchStart', anchor[0], anchor[1]);
      [down, pressedAt, pressedFrom] = [true, Date.now(), here];
      await sleep(100);
    }
    const pull = reach * Math.min(1, Math.max(0.3, d / 3));
    await page.touch('touchMove', anchor[0] + (dx / d) * pull, anchor[1] - (dz / d) * pull);
    await sleep(50);
    return r;
  }
  // Plays toward `goal` until `done` holds of the report, standing still within `arrive`
  // (a number, or a function of the moment).
  async function playUntil(what, done, goal, arrive, seconds) {
    const end = Date.now() + seconds * 1000;
    const began = Date.now();
    for (;;) {
      const r = await step(goal, typeof arrive === 'function' ? arrive() : arrive);
      if (done(r)) {
        await lift();
        t.diagnostic(`${what}: ${((Date.now() - began) / 1000).toFixed(1)} s, ${where(r)}`);
        return r;
      }
      if (Date.now() > end) {
        await lift();
        assert.fail(`${what}: not done after ${seconds} s; ${where(r)}\nconsole:\n  ${page.console.slice(-10).join('\n  ')}`);
      }
    }
  }
  const count = (r, material) => r.materials[material] ?? 0;

  const fresh = await report();
  t.diagnostic(`fresh: ${where(fresh)}`);
  assert.equal(count(fresh, 'Coin'), 0, 'a fresh game holds no coins');
  await playUntil('the first coin', (r) => count(r, 'Coin') >= 10, startTile.coins[0], 0.6, 60);
  assert.ok(read.length > 0, 'the welcome guide was shown and tapped away');
  await playUntil('the second coin', (r) => count(r, 'Coin') >= 20, startTile.coins[1], 0.6, 40);
  const chest = await playUntil('the Axe\'s chest', (r) => r.unlockables.open > fresh.unlockables.open, startTile.chestPad, 0.7, 40);
  assert.equal(count(chest, 'Coin'), 0, 'the chest took both coins');

  // Up to the tree, and on into it whenever no wood has come for a while (the worker stopped
  // short, or turned away, or the tree is regrowing).
  let wood = count(chest, 'Wood'), woodSince = Date.now();
  await playUntil('ten wood', (r) => {
    if (count(r, 'Wood') !== wood) [wood, woodSince] = [count(r, 'Wood'), Date.now()];
    return wood >= 10;
  }, startTile.tree, () => (Date.now() - woodSince > 5000 ? 0.5 : 1.9), 90);
  // The chest, once it has handed out the Axe, leaves the island and the count of open things.
  // On the pad the wood goes into the price until the tile opens.
  const shown = (await report()).unlockables.open;
  let most = 0;
  const bought = await playUntil('the first tile', (r) => {
    most = Math.max(most, count(r, 'Wood'));
    return r.unlockables.open > shown;
  }, startTile.landPad, 0.7, 40);
  assert.equal(bought.unlockables.open, shown + 1, 'one tile opened');
  t.diagnostic(`guides read: ${read.map((text) => JSON.stringify(text.slice(0, 50))).join(', ')}`);
  assert.equal(count(bought, 'Wood'), most - 10, 'the tile took its price in wood');
  await page.eval('tombwright.synced()');

  // After a reload the tile is still open: the count says so, and the worker walks onto it.
  await page.goto(base);
  await startIsland();
  const again = await report();
  t.diagnostic(`after the reload: ${where(again)}`);
  assert.equal(again.unlockables.open, bought.unlockables.open, 'as many open as before the reload');
  assert.equal(count(again, 'Wood'), count(bought, 'Wood'), 'the wood left over');
  assert.equal(again.saves.failed, 0);
  await playUntil('a walk onto the new tile', (r) => r.worker.position[0] > 13, [16, 0], 0.7, 30);
});
