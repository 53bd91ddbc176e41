// The page's figures, in one run: page load to the first frame, the island's frame time in
// headless Chromium (WebGL2 on SwiftShader, the CPU rasteriser) as a 540x960 phone, the same
// island in the native window on Mesa's CPU rasteriser (llvmpipe, under Xvfb) at the same size,
// and the download size, gzipped.
//   node bench/web/measure.mjs [SECONDS]     (after scripts/web.sh --build and a release build)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

import { serve } from '../../scripts/serve-web.mjs';
import { launch } from '../../tests/web/browser.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const site = join(root, 'build', 'web');
const native = join(root, 'build', 'release', 'app', 'tombwright');
const seconds = Number(process.argv[2] ?? 20);
const island = 'Scenes/Concept/Concept6';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// --- Download size ----------------------------------------------------------------------------
let raw = 0, gzipped = 0;
for (const f of readdirSync(site)) {
  const bytes = readFileSync(join(site, f));
  raw += bytes.length;
  gzipped += gzipSync(bytes, { level: 9 }).length;
  console.log(`download ${f}: ${(bytes.length / 1e6).toFixed(2)} MB, ${(gzipSync(bytes, { level: 9 }).length / 1e6).toFixed(2)} MB gzipped`);
}
console.log(`download total: ${(raw / 1e6).toFixed(2)} MB, ${(gzipped / 1e6).toFixed(2)} MB gzipped`);

// --- The page -------------------------------------------------------------------------------
const server = await serve(site, 0);
const browser = await launch();
try {
  const page = await browser.newPage();
  await page.emulatePhone(540, 960);
  const base = `http://127.0.0.1:${server.address().port}/`;
  const loads = [];
  for (let i = 0; i < 3; ++i) {
    await page.goto(base + `?scene=${island}&seed=${i + 1}`);
    await page.waitFor('window.tombwright && tombwright.state().firstFrame !== null', 120, 'the first frame');
    loads.push(await page.eval('tombwright.state().firstFrame'));
  }
  loads.sort((a, b) => a - b);
  console.log(`page load to first frame (island, 3 loads): ${loads.map((l) => l.toFixed(0)).join(', ')} ms`);
  // The island as it stands, after its first seconds, without input.
  await sleep(3000);
  const report = async () => JSON.parse(await page.eval('tombwright.report()'));
  const from = await report();
  const t0 = Date.now();
  await sleep(seconds * 1000);
  const to = await report();
  const wall = (Date.now() - t0) / (to.frames - from.frames);
  console.log(`browser frame (SwiftShader, 540x960): ${wall.toFixed(1)} ms a frame between frames ` +
              `(${(1000 / wall).toFixed(1)} fps); the game's own work p50 ${to.frameMs.p50} ms, p99 ${to.frameMs.p99} ms`);
} finally {
  await browser.close();
  server.close();
}

// --- The native window on llvmpipe ----------------------------------------------------------
try {
  statSync(native);
} catch {
  console.log(`native: ${native} is missing (cmake --preset release && cmake --build --preset release)`);
  process.exit(0);
}
const scratch = mkdtempSync(join(tmpdir(), 'tombwright-measure-'));
try {
  const frames = 60 * (seconds + 3);
  const reportFile = join(scratch, 'report.json');
  const start = Date.now();
  execFileSync('xvfb-run', ['-a', '-s', '-screen 0 1280x1024x24', native, '--scene', island, '--screen', '540x960',
                            '--frames', String(frames), '--data-dir', join(scratch, 'data'), '--report', reportFile],
               { env: { ...process.env, LIBGL_ALWAYS_SOFTWARE: '1', GALLIUM_DRIVER: 'llvmpipe' }, stdio: 'ignore' });
  const elapsed = Date.now() - start;
  const r = JSON.parse(readFileSync(reportFile, 'utf8'));
  console.log(`native frame (llvmpipe, 540x960): ${(elapsed / frames).toFixed(1)} ms a frame start to exit ` +
              `(${frames} frames, at most 60 a second); the game's own work p50 ${r.frameMs.p50} ms, p99 ${r.frameMs.p99} ms`);
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
