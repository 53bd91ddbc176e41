// The page's side of the game, run before the game's code starts (emscripten's --pre-js):
// the command line from the page's address, the loading bar, the data folder kept in the
// browser's IndexedDB, sound and vibration, and window.tombwright for tests and players.
//
// Address: ?scene=NAME  ?input=SCRIPT (a file of the packaged assets/input/)  ?autoplay=1
//          ?seed=N  ?screen=WxH (a drawable of exactly that many pixels, centred)

(function () {
  const params = new URLSearchParams(window.location.search);
  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const bar = document.querySelector('#bar > div');
  const message = document.getElementById('message');
  const problems = [];

  // --- The command line -------------------------------------------------------------------
  // The game checks every value as it checks its own command line; only the input script's
  // name is checked here, since it becomes a path.
  const args = ['--assets', '/assets', '--data-dir', '/data'];
  if (params.has('scene')) args.push('--scene', params.get('scene'));
  if (params.has('input')) {
    let name = params.get('input');
    if (!name.endsWith('.txt')) name += '.txt';
    if (/^[A-Za-z0-9_-][A-Za-z0-9_.-]*$/.test(name)) args.push('--input', '/assets/input/' + name);
    else problems.push('input: "' + name + '" is not a script of the game\'s assets/input/');
  }
  if (params.get('autoplay') === '1') args.push('--autoplay');
  if (params.has('seed')) args.push('--seed', params.get('seed'));
  if (params.has('screen')) {
    const size = /^(\d+)x(\d+)$/.exec(params.get('screen'));
    args.push('--screen', params.get('screen'));
    if (size) {
      const ratio = window.devicePixelRatio || 1;
      canvas.classList.add('fixed');
      canvas.style.width = size[1] / ratio + 'px';
      canvas.style.height = size[2] / ratio + 'px';
    }
  }

  const state = {
    started: performance.now(),
    firstFrame: null,  // milliseconds from the page's start to the first frame shown
    frames: 0,
    stopped: null,     // the game's exit status once it stopped
    errors: [],
    storage: 'loading',  // 'indexeddb' once the saves were read, 'memory' when it failed
  };

  function show(text) {
    loading.classList.remove('done');
    message.textContent = text;
  }

  Module.arguments = args;
  Module.canvas = canvas;
  Module.print = (text) => console.log(text);
  Module.printErr = (text) => {
    console.error(text);
    state.errors.push(text);
    if (state.errors.length > 50) state.errors.shift();
    // Before the first frame a message is why the game could not start (a wrong option).
    if (!state.frames) show(state.errors.join('\n'));
  };
  // emscripten reports the download as "Downloading data... (done/total)".
  Module.setStatus = (text) => {
    const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text);
    if (m) bar.style.width = (100 * Number(m[1]) / Math.max(1, Number(m[2]))).toFixed(1) + '%';
    if (text && state.stopped === null && !state.frames) message.textContent = text.replace(/\s*\(.*\)$/, '');
  };
  Module.onAbort = (what) => show('The game stopped: ' + what);

  // --- Saves in IndexedDB -----------------------------------------------------------------
  // The data folder is read from IndexedDB before the game starts. Each commit of the game's
  // saves is then copied back; a commit that arrives while a copy runs is copied right after
  // it, so copies never overlap and each holds every commit before it.
  let syncing = false, syncAgain = false, syncWaiters = [];
  function keep() {
    if (state.storage !== 'indexeddb') return;
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    FS.syncfs(false, (err) => {
      syncing = false;
      if (err) console.error('tombwright: the saves could not be kept in this browser: ' + err);
      if (syncAgain) { syncAgain = false; keep(); return; }
      const waiters = syncWaiters;
      syncWaiters = [];
      waiters.forEach((resolve) => resolve());
    });
  }
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    FS.mkdir('/data');
    try {
      FS.mount(IDBFS, {}, '/data');
    } catch (e) {
      state.storage = 'memory';
      return;
    }
    addRunDependency('tombwright-saves');
    FS.syncfs(true, (err) => {
      state.storage = err ? 'memory' : 'indexeddb';
      if (err) problems.push('this browser keeps no saves (' + err + '); progress lasts until the page closes');
      removeRunDependency('tombwright-saves');
    });
  });
  // The last commit: the page is hidden (switched away, locked, closed on a phone) or left.
  function lastCommit() {
    if (state.frames && state.stopped === null && Module._tombwright_commit) Module._tombwright_commit();
    keep();
  }
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') lastCommit();
  });
  window.addEventListener('pagehide', lastCommit);

  // --- Hooks the game calls (app/tombwright/WebPage.cpp) ------------------------------------
  Module.tombwrightFrame = (frames) => {
    state.frames = frames;
    if (state.firstFrame === null) {
      state.firstFrame = performance.now() - state.started;
      loading.classList.add('done');
      problems.forEach((p) => console.warn('tombwright: ' + p));
    }
  };
  Module.tombwrightSaved = keep;
  Module.tombwrightStopped = (status) => {
    state.stopped = status;
    if (status !== 0) show('The game stopped: ' + (state.errors[state.errors.length - 1] || 'exit ' + status));
  };

  // SDL follows the canvas's size on the window's resize events; a change of pixel ratio
  // alone (zoom, a move to another screen) sends none, so one is made for it.
  (function watchRatio() {
    const query = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    query.addEventListener('change', () => {
      window.dispatchEvent(new Event('resize'));
      watchRatio();
    }, { once: true });
  })();

  // --- For tests and for players who report a problem -------------------------------------
  window.tombwright = {
    /// The run's report, the same JSON text as `tombwright --report FILE` writes.
    report: () => (state.frames ? UTF8ToString(Module._tombwright_report()) : '{}'),
    /// Page load to the first frame shown (ms), frames run, exit status, saves' storage.
    state: () => Object.assign({}, state, { problems: problems.slice() }),
    /// Resolves once every commit made so far is kept in IndexedDB.
    synced: () => new Promise((resolve) => {
      if (!syncing) { resolve(); return; }
      syncWaiters.push(resolve);
    }),
  };
})();
