// The page around one program: the controls, the keyboard and the pointer, and the test
// contract (query parameters keys, until, unpaced, trace, look; #console, #status, #trace;
// #note names the parameters the program does not know).
// The program runs only inside this page's animation frames: each one wakes it, it runs up to
// the frame's time, hands over the newest refresh and waits for the next; the picture
// (page_picture.js) is drawn at the end of the frame. Listeners only queue events, which the
// program takes at its next refresh.
'use strict';
(() => {
  const script = document.currentScript;
  const program = script.dataset.program;
  const standalone = script.dataset.standalone === '1';  // the module is inside this file
  const query = new URLSearchParams(location.search);
  const element = (id) => document.getElementById(id);
  const screen = element('screen');
  const canvas = element('picture');
  const escKey = element('esc-key');
  const pauseButton = element('pause');
  const wholePixels = element('whole-pixels');
  const statusLine = element('status');
  const noteLine = element('note');
  const consoleText = element('console');
  const traceText = element('trace');
  const fullscreenHint = element('fullscreen-hint');
  // A click on the picture is a key for a program that any key ends (the font demo).
  const clickIsKey = canvas.dataset.click === 'key';

  // The event numbers of host/web/page_events.h: kind << 16 | flags << 12 | index.
  const KEY_DOWN = 1, KEY_UP = 2, RELEASE_ALL = 3, POINTER_DOWN = 4, POINTER_UP = 5;
  const CTRL = 1;
  const POINTER_PICTURE = 0, POINTER_ESC_KEY = 1;
  // Keys the browser keeps for itself: reload, its fullscreen, its tools.
  const BROWSER_KEYS = new Set(['F5', 'F11', 'F12']);
  // A press on the picture holds Esc once it has lasted this long, so that clicks and
  // double-clicks stay the page's.
  const HOLD_MS = 500;
  // A click that is a key waits this long for a second click, which makes it a double-click.
  const DOUBLE_CLICK_MS = 300;
  // The trace kept for #trace: about 24 minutes of refreshes; a longer run's trace is cut.
  const TRACE_LINE_LIMIT = 100000;

  const keyIndex = new Map();  // KeyboardEvent.code -> index in the program's key table
  const heldCodes = new Set();
  let run = null;          // the current run; an older one is never woken again
  let paused = false;
  let clockStopped = true;  // emulated time stood still since the program's last frame
  let frameTimeMs = 0;
  let frameRequested = false;
  let wasmModule = null;  // compiled once; every run instantiates it anew

  // What the benchmarks and the tests read: refreshes, the run's main-thread time in the
  // module (waits left out) and the part of it that handed pictures over, the time spent
  // drawing them on the canvas, and what the canvas shows (picture: look, size, refresh).
  const stats = { refreshes: 0, busyMs: 0, drawMs: 0, lookMs: 0, startMs: 0, endMs: 0, picture: null };
  window.vkrPage = stats;
  // The look on show is kept in `query` too, so that Run again and Share keep it.
  const picture = window.vkrPagePicture({ canvas, screen, wholePixels, lookButton: element('look'), query, requestFrame,
                                          stats });

  function post(kind, flags, index) {
    if (run && !run.over && moments.takesKeys()) run.queue.push((kind << 16) | (flags << 12) | index);
  }

  function setStatus(text) { statusLine.textContent = text; }

  // loading (until the first picture), running, seeking or paused at a moment, while the run lasts.
  function showRunState() {
    if (!run || run.over) return;
    const seeking = moments.seekingText();
    if (seeking) setStatus(seeking);
    else if (!run.drawn) setStatus(run.loading);
    else setStatus(paused || document.hidden ? `paused at ${moments.momentText()} s` : 'running');
  }

  // ---- Animation frames: the only times the program runs.
  function requestFrame() {
    if (frameRequested) return;
    frameRequested = true;
    requestAnimationFrame(onFrame);
  }

  function onFrame(time) {
    frameRequested = false;
    wakeProgram(time);
    picture.draw();
  }

  function wakeProgram(time) {
    if (!run || !run.waiter) return;
    if (paused || document.hidden) {  // resuming, or the page shown again, asks for a frame
      clockStopped = true;
      return;
    }
    frameTimeMs = time;
    const wakeUp = run.waiter;
    run.waiter = null;
    wakeUp();
  }

  function hooksFor(current) {
    const live = () => run === current && !current.over;
    return {
      ...moments.hooksFor(current),
      defineKey(index, code) { keyIndex.set(code, index); },
      query(name) { return name === 'keys' ? moments.keyScript() : query.getAll(name); },
      queryNames() { return [...new Set(query.keys())]; },
      note(text) {
        if (!live()) return;
        noteLine.textContent = text;
        noteLine.hidden = false;
      },
      takeEvent() { return current.queue.length > 0 ? current.queue.shift() : -1; },
      // A refresh's indexed pixels and DAC, in the module's memory: copied out at once.
      present(pixels, dac, width, height, number) {
        if (!live()) return;
        picture.takeFrame(pixels, dac, width, height, number);
        if (!current.drawn) {
          current.drawn = true;
          showRunState();
        }
      },
      look(name) { if (live()) picture.showLook(name); },
      traceOn() { if (live()) traceText.hidden = false; },
      traceLine(line) {
        if (current.traceLines.length < TRACE_LINE_LIMIT) current.traceLines.push(line);
        else ++current.traceCut;
      },
      refreshed(number, busyMs, drawMs) {
        if (!live()) return;
        stats.refreshes = number + 1;
        stats.busyMs = busyMs;
        stats.drawMs = drawMs;
      },
      waitForFrame(wakeUp) {
        if (!live()) return;  // a run replaced by "Run again" stays asleep
        current.waiter = wakeUp;
        requestFrame();
      },
      frameTimeMs() { return frameTimeMs; },
      takeClockStopped() {
        const stopped = clockStopped;
        clockStopped = false;
        return stopped;
      },
      ended(exited, status) {
        if (!live()) return;
        current.over = true;
        stats.endMs = performance.now();
        let trace = current.traceLines.map((line) => line + '\n').join('');
        if (current.traceCut > 0) trace += `(the trace is cut here: ${current.traceCut} more refreshes)\n`;
        traceText.textContent = trace;
        setStatus(exited ? `exit ${status}` : 'stopped');
        moments.ended();
      },
      failed(message) { if (live()) fail(message); },
    };
  }

  function fail(message) {
    if (run) run.over = true;
    setStatus(`error: ${message}`);
    console.error(`${program}: ${message}`);
  }

  function appendConsole(current, line) { if (run === current) consoleText.textContent += line + '\n'; }

  // The module streamed and compiled as it arrives, with the bytes received so far.
  async function compiled(current) {
    if (wasmModule === null) {
      const response = await fetch(`${program}.wasm`);
      if (!response.ok) throw new Error(`${program}.wasm: ${response.status} ${response.statusText}`);
      // A compressed transfer's length is not the length of what arrives.
      const length = response.headers.get('Content-Encoding') ? 0 : Number(response.headers.get('Content-Length'));
      const kilobytes = (bytes) => Math.ceil(bytes / 1024);
      let received = 0;
      const counted = response.body.pipeThrough(new TransformStream({
        transform(chunk, controller) {
          received += chunk.byteLength;
          current.loading = length > 0 ? `loading ${kilobytes(received)} of ${kilobytes(length)} KB`
                                       : `loading ${kilobytes(received)} KB`;
          showRunState();
          controller.enqueue(chunk);
        },
      }));
      wasmModule = await WebAssembly.compileStreaming(
        new Response(counted, { headers: { 'Content-Type': 'application/wasm' } }));
    }
    return wasmModule;
  }

  // A new run from power-on: playing, or heading for `stop` (page_moments.js) to wait there.
  function start(stop = null) {
    const current = { queue: [], traceLines: [], traceCut: 0, waiter: null, drawn: false, over: false,
                      loading: 'loading' };
    run = current;
    heldCodes.clear();
    releasePointers();
    paused = false;
    pauseButton.textContent = 'Pause';
    clockStopped = true;
    consoleText.textContent = '';
    traceText.textContent = '';
    traceText.hidden = true;
    moments.started(current, stop);
    noteLine.hidden = true;
    Object.assign(stats, { refreshes: 0, busyMs: 0, drawMs: 0, lookMs: 0, startMs: performance.now(), endMs: 0 });
    showRunState();
    if (!standalone && location.protocol === 'file:') {
      fail(`${program}.html needs a web server (bash scripts/serve_web.sh); ` +
           `${program}-standalone.html plays from a file`);
      return;
    }
    const settings = {
      webPage: hooksFor(current),
      print: (line) => appendConsole(current, line),
      printErr: (line) => console.error(`${program}: ${line}`),
    };
    const failed = (error) => { if (run === current) fail(String(error.message || error)); };
    // The look's module is there before the program hands over its first refresh.
    const lookLoaded = picture.load();
    if (!standalone) {
      settings.instantiateWasm = (imports, receive) => {
        Promise.all([compiled(current), lookLoaded])
          .then(([module]) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
          .catch(failed);
        return {};
      };
    }
    (standalone ? lookLoaded : Promise.resolve()).then(() => createProgram(settings)).catch(failed);
  }

  // ---- Pause: emulated time stops until resumed (while seeking: the seek stops where it is).
  function setPaused(on) {
    paused = on;
    if (paused) clockStopped = true;
    pauseButton.textContent = paused ? 'Resume' : 'Pause';
    showRunState();
    if (!paused) requestFrame();
  }
  function togglePause() {
    if (!moments.pauseToggled(!paused)) setPaused(!paused);
  }
  pauseButton.addEventListener('click', togglePause);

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
    if (event.code === 'Pause' && !event.ctrlKey) {  // Ctrl+Pause is the program's Ctrl-Break
      event.preventDefault();
      if (!event.repeat) togglePause();
      return;
    }
    const index = keyIndex.get(event.code);
    if (index === undefined || moments.controlKeeps(event)) return;
    const browserKeeps = event.metaKey || BROWSER_KEYS.has(event.code) ||
                         (event.ctrlKey && event.code.startsWith('Key'));
    if (!browserKeeps) event.preventDefault();
    if (event.repeat) return;  // the emulated keyboard repeats by itself
    heldCodes.add(event.code);
    post(KEY_DOWN, event.ctrlKey ? CTRL : 0, index);
  });
  window.addEventListener('keyup', (event) => {
    const index = keyIndex.get(event.code);
    if (index === undefined || !heldCodes.delete(event.code)) return;
    post(KEY_UP, 0, index);
  });
  function releaseEverything() {
    heldCodes.clear();
    post(RELEASE_ALL, 0, 0);
    releasePointers();
  }
  window.addEventListener('blur', releaseEverything);
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      clockStopped = true;
      releaseEverything();
    } else {
      requestFrame();
    }
    showRunState();
  });

  // ---- Pointer and touch. The Esc key under the picture holds Esc at once. A press on the
  // picture holds Esc once it has lasted HOLD_MS, until it ends; shorter presses are clicks.
  const pointerTargets = [
    { element: canvas, index: POINTER_PICTURE, delayMs: HOLD_MS, pointers: new Set(), timer: 0, holding: false },
    { element: escKey, index: POINTER_ESC_KEY, delayMs: 0, pointers: new Set(), timer: 0, holding: false },
  ];
  let pictureHeldLong = false;  // the click that ends a long press is no click
  function holdEsc(target) {
    target.timer = 0;
    target.holding = true;
    if (target.index === POINTER_PICTURE) pictureHeldLong = true;
    post(POINTER_DOWN, 0, target.index);
    target.element.classList.add('held');
  }
  function endHold(target) {
    clearTimeout(target.timer);
    target.timer = 0;
    if (target.holding) post(POINTER_UP, 0, target.index);
    target.holding = false;
    target.element.classList.remove('held');
  }
  function releasePointers() {
    for (const target of pointerTargets) {
      target.pointers.clear();
      clearTimeout(target.timer);
      target.timer = 0;
      target.holding = false;
      target.element.classList.remove('held');
    }
  }
  for (const target of pointerTargets) {
    const place = target.element;
    place.addEventListener('pointerdown', (event) => {
      if (event.pointerType === 'mouse' && event.button !== 0) return;
      place.setPointerCapture(event.pointerId);
      if (target.pointers.size === 0) {
        if (target.index === POINTER_PICTURE) pictureHeldLong = false;
        if (target.delayMs === 0) holdEsc(target);
        else target.timer = setTimeout(() => holdEsc(target), target.delayMs);
      }
      target.pointers.add(event.pointerId);
    });
    const up = (event) => {
      if (!target.pointers.delete(event.pointerId) || target.pointers.size > 0) return;
      endHold(target);
    };
    place.addEventListener('pointerup', up);
    place.addEventListener('pointercancel', up);
    place.addEventListener('lostpointercapture', up);
    place.addEventListener('contextmenu', (event) => event.preventDefault());
  }
  // A click as a key: Esc tapped, unless a second click makes it a double-click.
  let clickTimer = 0;
  canvas.addEventListener('click', (event) => {
    if (!clickIsKey || pictureHeldLong) return;
    clearTimeout(clickTimer);
    clickTimer = 0;
    if (event.detail > 1) return;
    clickTimer = setTimeout(() => {
      clickTimer = 0;
      post(POINTER_DOWN, 0, POINTER_PICTURE);
      post(POINTER_UP, 0, POINTER_PICTURE);
    }, DOUBLE_CLICK_MS);
  });

  // ---- Fullscreen: the button, a double-click on the picture, Alt+Enter. Entered from the
  // page, it asks for the Esc key (Keyboard Lock), so that holding Esc reaches the program;
  // the browser still leaves fullscreen when Esc is held long.
  let hintTimer = 0;
  function showHint(text) {
    fullscreenHint.textContent = text;
    fullscreenHint.hidden = false;
    clearTimeout(hintTimer);
    hintTimer = setTimeout(() => { fullscreenHint.hidden = true; }, 5000);
  }
  async function lockEscape() {
    try {
      await navigator.keyboard.lock(['Escape']);
      showHint('Hold Esc (the program sees it too), double-click or press Alt+Enter to leave fullscreen');
    } catch {
      showHint('Esc, a double-click or Alt+Enter leaves fullscreen; to hold Esc for the program, hold the picture');
    }
  }
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
      return;
    }
    const request = screen.requestFullscreen();
    // Refused (no user gesture, or not allowed): stays as it is.
    if (request) request.then(lockEscape).catch(() => {});
  }
  document.addEventListener('fullscreenchange', () => {
    if (!document.fullscreenElement) {
      if (navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
      fullscreenHint.hidden = true;
    }
    picture.layout();
  });
  element('fullscreen').addEventListener('click', toggleFullscreen);
  canvas.addEventListener('dblclick', toggleFullscreen);

  // ---- Screenshot: the view's picture of the refresh on show at 1600x1200, in the look on
  // show, as --view-screenshot draws it (page_picture.js).
  element('screenshot').addEventListener('click', () => {
    const shot = picture.screenshot();
    if (shot === null) return;  // nothing on show yet
    shot.canvas.toBlob((blob) => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = `${program}-${moments.momentText()}s.png`;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, 'image/png');
  });

  // The moments: a moment in the link, step and seek, share, record (page_moments.js).
  const moments = window.vkrMoments({
    program, query, canvas, traceText,
    start, setPaused, showRunState, fail,
    wake: requestFrame,
    run: () => run,
    paused: () => paused,
    traceLines: () => run.traceLines,
  });

  // Any time: a new machine at 0, playing; the run before it is never woken again.
  element('run-again').addEventListener('click', () => {
    moments.forgetLiveKeys();
    start();
  });

  moments.open();
})();
