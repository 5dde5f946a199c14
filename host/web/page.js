// The page around one program: the canvas, the controls, the keyboard and the pointer, and
// the test contract (query parameters keys, until, unpaced, trace; #console, #status, #trace).
// Listeners only queue events: the program takes them at its next refresh, because the
// module must not be entered while it waits in a sleep.
'use strict';
(() => {
  const program = document.currentScript.dataset.program;
  const query = new URLSearchParams(location.search);
  const element = (id) => document.getElementById(id);
  const screen = element('screen');
  const canvas = element('picture');
  const escKey = element('esc-key');
  const runAgain = element('run-again');
  const statusLine = element('status');
  const consoleText = element('console');
  const traceText = element('trace');
  const context = canvas.getContext('2d', { alpha: false });

  // The event numbers of host/web/page_events.h: kind << 16 | flags << 12 | index.
  const KEY_DOWN = 1, KEY_UP = 2, RELEASE_ALL = 3, POINTER_DOWN = 4, POINTER_UP = 5;
  const CTRL = 1;
  const POINTER_PICTURE = 0, POINTER_ESC_KEY = 1;
  // The 4:3 size of a screenshot, as the window's: mode 13h pixels become 5 x 6 blocks.
  const SHOT_WIDTH = 1600, SHOT_HEIGHT = 1200;
  // Keys the browser keeps for itself: reload, its fullscreen, its tools.
  const BROWSER_KEYS = new Set(['F5', 'F11', 'F12']);

  const keyIndex = new Map();  // KeyboardEvent.code -> index in the program's key table
  const heldCodes = new Set();
  let queue = [];
  let traceLines = [];
  let running = false;
  let image = null;
  let wasmModule = null;  // compiled once; every run instantiates it anew
  let wakeUp = null;
  let visibleWaiters = [];
  const channel = new MessageChannel();
  channel.port1.onmessage = () => { const resume = wakeUp; wakeUp = null; if (resume) resume(); };

  // What the benchmark and the tests read: refreshes, the run's main-thread time in the module
  // (waits left out) and the part of it that put pictures on the canvas.
  const stats = { refreshes: 0, busyMs: 0, drawMs: 0, startMs: 0, endMs: 0 };
  window.vkrPage = stats;

  function post(kind, flags, index) {
    if (running) queue.push((kind << 16) | (flags << 12) | index);
  }

  function setStatus(text) { statusLine.textContent = text; }

  const hooks = {
    defineKey(index, code) { keyIndex.set(code, index); },
    query(name) { return query.get(name); },
    takeEvent() { return queue.length > 0 ? queue.shift() : -1; },
    // `rgba` lies in the module's memory, which never moves (it does not grow).
    present(rgba, width, height) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      if (image === null || image.data.buffer !== rgba.buffer || image.data.byteOffset !== rgba.byteOffset ||
          image.width !== width || image.height !== height) {
        image = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, width * height * 4), width, height);
      }
      context.putImageData(image, 0, 0);
    },
    traceLine(line) { traceLines.push(line); },
    refreshed(number, busyMs, drawMs) {
      stats.refreshes = number + 1;
      stats.busyMs = busyMs;
      stats.drawMs = drawMs;
    },
    hidden() { return document.hidden; },
    visible() {
      if (!document.hidden) return Promise.resolve();
      setStatus('paused');
      return new Promise((resolve) => visibleWaiters.push(resolve));
    },
    yieldTask() {
      return new Promise((resolve) => { wakeUp = resolve; channel.port2.postMessage(0); });
    },
    ended(exited, status) {
      running = false;
      stats.endMs = performance.now();
      if (traceLines.length > 0) traceText.textContent = traceLines.map((line) => line + '\n').join('');
      setStatus(exited ? `exit ${status}` : 'stopped');
      runAgain.hidden = false;
    },
    failed(message) { fail(message); },
  };

  function fail(message) {
    running = false;
    setStatus(`error: ${message}`);
    console.error(`${program}: ${message}`);
    runAgain.hidden = false;
  }

  function appendConsole(line) { consoleText.textContent += line + '\n'; }

  async function compiled() {
    if (wasmModule === null) {
      const response = await fetch(`${program}.wasm`);
      if (!response.ok) throw new Error(`${program}.wasm: ${response.status} ${response.statusText}`);
      wasmModule = await WebAssembly.compile(await response.arrayBuffer());
    }
    return wasmModule;
  }

  function start() {
    queue = [];
    traceLines = [];
    heldCodes.clear();
    consoleText.textContent = '';
    traceText.textContent = '';
    traceText.hidden = query.get('trace') !== '1';
    runAgain.hidden = true;
    Object.assign(stats, { refreshes: 0, busyMs: 0, drawMs: 0, startMs: performance.now(), endMs: 0 });
    setStatus('running');
    running = true;
    createProgram({
      webPage: hooks,
      print: appendConsole,
      printErr: (line) => console.error(`${program}: ${line}`),
      instantiateWasm(imports, receive) {
        compiled()
          .then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
          .catch((error) => fail(String(error.message || error)));
        return {};
      },
    }).catch((error) => fail(String(error.message || error)));
  }

  // ---- Keyboard: by position (KeyboardEvent.code), as the window maps SDL scancodes.
  function releaseAlt() {
    for (const code of ['AltLeft', 'AltRight']) {
      if (heldCodes.delete(code)) post(KEY_UP, 0, keyIndex.get(code));
    }
  }

  window.addEventListener('keydown', (event) => {
    if (event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter')) {
      event.preventDefault();
      if (!event.repeat) {
        releaseAlt();  // the fullscreen switch may swallow the real release
        toggleFullscreen();
      }
      return;
    }
    const index = keyIndex.get(event.code);
    if (index === undefined) return;
    const browserKeeps = event.metaKey || BROWSER_KEYS.has(event.code) ||
                         (event.ctrlKey && event.code.startsWith('Key'));
    if (!browserKeeps) event.preventDefault();
    if (event.repeat) return;  // the emulated keyboard repeats by itself
    heldCodes.add(event.code);
    post(KEY_DOWN, event.ctrlKey ? CTRL : 0, index);
  });
  window.addEventListener('keyup', (event) => {
    const index = keyIndex.get(event.code);
    if (index === undefined) return;
    heldCodes.delete(event.code);
    post(KEY_UP, 0, index);
  });
  function releaseEverything() {
    heldCodes.clear();
    post(RELEASE_ALL, 0, 0);
    for (const target of pointerTargets) {
      target.pointers.clear();
      target.element.classList.remove('held');
    }
  }
  window.addEventListener('blur', releaseEverything);
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      releaseEverything();
      return;
    }
    if (running && visibleWaiters.length > 0) setStatus('running');
    const waiters = visibleWaiters;
    visibleWaiters = [];
    for (const resolve of waiters) resolve();
  });

  // ---- Pointer and touch: holding the picture or the Esc key holds Esc; a tap is a key.
  const pointerTargets = [
    { element: canvas, index: POINTER_PICTURE, pointers: new Set() },
    { element: escKey, index: POINTER_ESC_KEY, pointers: new Set() },
  ];
  for (const target of pointerTargets) {
    const { element: place, index, pointers } = target;
    place.addEventListener('pointerdown', (event) => {
      if (event.pointerType === 'mouse' && event.button !== 0) return;
      place.setPointerCapture(event.pointerId);
      if (pointers.size === 0) {
        post(POINTER_DOWN, 0, index);
        place.classList.add('held');
      }
      pointers.add(event.pointerId);
    });
    const up = (event) => {
      if (!pointers.delete(event.pointerId) || pointers.size > 0) return;
      post(POINTER_UP, 0, index);
      place.classList.remove('held');
    };
    place.addEventListener('pointerup', up);
    place.addEventListener('pointercancel', up);
    place.addEventListener('lostpointercapture', up);
    place.addEventListener('contextmenu', (event) => event.preventDefault());
  }

  // ---- Fullscreen: the button, a double-click on the picture, Alt+Enter.
  function toggleFullscreen() {
    const request = document.fullscreenElement ? document.exitFullscreen() : screen.requestFullscreen();
    if (request) request.catch(() => {});  // refused (no user gesture, or not allowed): stays as it is
  }
  element('fullscreen').addEventListener('click', toggleFullscreen);
  canvas.addEventListener('dblclick', toggleFullscreen);

  // ---- Screenshot: the current picture at 4:3, each output pixel from the source pixel under
  // it (x * width / 1600, y * height / 1200), as the window's 4:3 captures are made.
  element('screenshot').addEventListener('click', () => {
    const source = context.getImageData(0, 0, canvas.width, canvas.height);
    const shot = new ImageData(SHOT_WIDTH, SHOT_HEIGHT);
    const from = new Uint32Array(source.data.buffer);
    const to = new Uint32Array(shot.data.buffer);
    const columns = new Int32Array(SHOT_WIDTH);
    for (let x = 0; x < SHOT_WIDTH; ++x) columns[x] = Math.floor((x * source.width) / SHOT_WIDTH);
    for (let y = 0; y < SHOT_HEIGHT; ++y) {
      const row = Math.floor((y * source.height) / SHOT_HEIGHT) * source.width;
      for (let x = 0; x < SHOT_WIDTH; ++x) to[y * SHOT_WIDTH + x] = from[row + columns[x]];
    }
    const shotCanvas = document.createElement('canvas');
    shotCanvas.width = SHOT_WIDTH;
    shotCanvas.height = SHOT_HEIGHT;
    shotCanvas.getContext('2d').putImageData(shot, 0, 0);
    shotCanvas.toBlob((blob) => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = `${program}-${String(Math.max(stats.refreshes - 1, 0)).padStart(6, '0')}.png`;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, 'image/png');
  });

  runAgain.addEventListener('click', () => { if (!running) start(); });

  start();
})();
