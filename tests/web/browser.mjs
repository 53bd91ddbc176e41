// Headless Chromium over the DevTools protocol: start it with a fresh profile, open a page,
// send commands and wait for events. Only what the page test and the measurements need.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import WebSocket from 'ws';

export async function launch({ binary = 'chromium', extraArgs = [] } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'tombwright-chromium-'));
  const args = [
    '--headless=new',
    // WebGL2 without a GPU: ANGLE over SwiftShader, the CPU rasteriser.
    '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--no-default-browser-check', '--mute-audio',
    `--user-data-dir=${profile}`, '--remote-debugging-port=0',
    ...extraArgs, 'about:blank',
  ];
  // Chromium refuses its sandbox to root; as any other user it keeps it.
  if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
  const child = spawn(binary, args, { stdio: ['ignore', 'ignore', 'pipe'] });
  const url = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('chromium did not start:\n' + text)), 30000);
    child.stderr.on('data', (chunk) => {
      text += chunk;
      const m = /DevTools listening on (ws:\/\/\S+)/.exec(text);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    child.once('exit', (code) => { clearTimeout(timer); reject(new Error(`chromium exited (${code}):\n${text}`)); });
  });
  const ws = new WebSocket(url, { perMessageDeflate: false, maxPayload: 256 << 20 });
  await new Promise((resolve, reject) => { ws.once('open', resolve); ws.once('error', reject); });
  return new Browser(child, ws, profile);
}

class Browser {
  constructor(child, ws, profile) {
    this.child = child;
    this.ws = ws;
    this.profile = profile;
    this.nextId = 1;
    this.calls = new Map();
    this.listeners = [];
    ws.on('message', (data) => {
      const msg = JSON.parse(data);
      if (msg.id && this.calls.has(msg.id)) {
        const { resolve, reject, method } = this.calls.get(msg.id);
        this.calls.delete(msg.id);
        if (msg.error) reject(new Error(`${method}: ${msg.error.message}`));
        else resolve(msg.result);
      } else if (msg.method) {
        for (const l of this.listeners) l(msg);
      }
    });
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const msg = { id, method, params };
    if (sessionId) msg.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.calls.set(id, { resolve, reject, method });
      this.ws.send(JSON.stringify(msg));
    });
  }

  on(listener) { this.listeners.push(listener); }

  /// A new tab, attached, with the Page, Runtime and Log domains on.
  async newPage() {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, sessionId);
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    return page;
  }

  async close() {
    try { await this.send('Browser.close'); } catch { /* already gone */ }
    await new Promise((resolve) => {
      if (this.child.exitCode !== null) resolve();
      else { this.child.once('exit', resolve); setTimeout(() => { this.child.kill('SIGKILL'); resolve(); }, 5000); }
    });
    this.ws.close();
    rmSync(this.profile, { recursive: true, force: true });
  }
}

class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.console = [];
    browser.on((msg) => {
      if (msg.sessionId !== sessionId) return;
      if (msg.method === 'Runtime.consoleAPICalled') {
        this.console.push(msg.params.args.map((a) => a.value ?? a.description ?? '').join(' '));
      } else if (msg.method === 'Runtime.exceptionThrown') {
        const d = msg.params.exceptionDetails;
        const frames = (d.stackTrace?.callFrames ?? []).slice(0, 12).map((f) => `    at ${f.functionName} (${f.url.split('/').pop()}:${f.lineNumber})`);
        this.console.push(['exception: ' + (d.exception?.description ?? d.text), ...frames].join('\n'));
      }
    });
  }

  send(method, params = {}) { return this.browser.send(method, params, this.sessionId); }

  /// The value of a JavaScript expression in the page (promises are awaited).
  async eval(expression) {
    const r = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description ?? r.exceptionDetails.text}`);
    return r.result.value;
  }

  /// Polls `expression` until it is truthy; fails after `seconds` with `what` and the console.
  async waitFor(expression, seconds, what) {
    const end = Date.now() + seconds * 1000;
    let lastError = '';
    for (;;) {
      // While a page loads, the expression may not be evaluable yet: that is a "not yet".
      try {
        const v = await this.eval(expression);
        if (v) return v;
      } catch (e) {
        lastError = e.message;
      }
      if (Date.now() > end) {
        throw new Error(`timed out after ${seconds} s waiting for ${what}${lastError ? ` (${lastError})` : ''}\nconsole:\n  ${this.console.slice(-20).join('\n  ')}`);
      }
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  /// A phone: `width` x `height` CSS pixels at `ratio`, touch only.
  async emulatePhone(width, height, ratio = 1) {
    await this.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: ratio, mobile: true });
    await this.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  }

  async goto(url) {
    await this.send('Page.navigate', { url });
  }

  async reload() {
    await this.send('Page.reload', { ignoreCache: true });
  }

  async touch(type, x, y) {
    const touchPoints = type === 'touchEnd' ? [] : [{ x, y, id: 0 }];
    await this.send('Input.dispatchTouchEvent', { type, touchPoints });
  }

  /// One finger: down at `from`, moved to `to` in `steps`, held there `holdMs`, lifted.
  async drag(from, to, { steps = 10, holdMs = 0, stepMs = 16 } = {}) {
    const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
    await this.touch('touchStart', from[0], from[1]);
    for (let i = 1; i <= steps; ++i) {
      const t = i / steps;
      await this.touch('touchMove', from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t);
      await sleep(stepMs);
    }
    for (let held = 0; held < holdMs; held += 100) {
      await this.touch('touchMove', to[0], to[1]);
      await sleep(100);
    }
    await this.touch('touchEnd');
  }

  async screenshot() {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(data, 'base64');
  }
}
