// The picture on the page: the canvas at the screen's own pixels (its CSS size times
// devicePixelRatio), the layout's whole-pixel rule, the Look button, and the monitor look
// drawn by a module of its own (look.wasm: host/look/monitor_look.cpp, the pass every host
// draws with) from the last refresh the program handed over. The program's module is
// suspended between frames and must not be entered then; the look's module may be called at
// any time, so the picture is drawn again on a resize or another look, also while paused.
// The canvas is drawn only inside animation frames (draw, from the page's frame callback).
'use strict';
window.vkrPagePicture = ({ canvas, screen, wholePixels, lookButton, query, requestFrame, stats }) => {
  const LOOKS = ['crt', 'sharp'];  // the look module's numbers for them
  const CANVAS = 0, SHOT = 1;      // its pictures, each with the tables for its own size
  // The page's Screenshot: the view's picture at 1600x1200, as --view-screenshot draws it.
  const SHOT_WIDTH = 1600, SHOT_HEIGHT = 1200;
  const LARGEST = 8192;  // the look's largest picture a side
  const context = canvas.getContext('2d', { alpha: false });
  const unshown = { width: canvas.width, height: canvas.height };  // laid out before the first refresh
  let look = 'crt';
  let module = null;    // the look module's exports, once loaded
  let loading = null;
  let frame = null;     // the refresh in the look module: { width, height, number }
  let size = null;      // the canvas's size in device pixels, as last observed
  let due = false;      // the canvas waits for the picture to be drawn again

  // ---- The look's module: embedded in base64 by a standalone page (no fetch from file://).
  function load() {
    if (loading === null) {
      loading = (async () => {
        // The C library's maths that the module takes from the browser (JS_MATH), with C's
        // rounding (halves away from zero).
        const math = { JS_exp: Math.exp, JS_fabs: Math.abs, JS_pow: Math.pow,
                       JS_round: (x) => Math.sign(x) * Math.round(Math.abs(x)) };
        const imports = {
          env: { emscripten_notify_memory_growth() {}, ...math },
          wasi_snapshot_preview1: { proc_exit(code) { throw new Error(`look.wasm stopped with ${code}`); } },
        };
        let bytes;
        const embedded = document.getElementById('look-wasm');
        if (embedded) {
          bytes = Uint8Array.from(atob(embedded.textContent), (c) => c.charCodeAt(0));
        } else {
          const response = await fetch('look.wasm');
          if (!response.ok) throw new Error(`look.wasm: ${response.status} ${response.statusText}`);
          bytes = await response.arrayBuffer();
        }
        const { instance } = await WebAssembly.instantiate(bytes, imports);
        instance.exports._initialize();
        module = instance.exports;
      })();
    }
    return loading;
  }

  // The picture of the refresh in the module at width x height, in the look on show. The
  // pixels lie in the module's memory: use them before the next call (memory may grow).
  function drawLook(slot, width, height) {
    const at = module.LookDraw(slot, frame.width, frame.height, LOOKS.indexOf(look), width, height);
    if (at === 0) throw new Error(`the look cannot draw ${frame.width}x${frame.height} at ${width}x${height}`);
    return new ImageData(new Uint8ClampedArray(module.memory.buffer, at, width * height * 4), width, height);
  }

  function redraw() {
    due = true;
    requestFrame();
  }

  // A refresh from the program (inside its call: copied out before it goes on).
  function takeFrame(pixels, dac, width, height, number) {
    const memory = new Uint8Array(module.memory.buffer);
    memory.set(pixels, module.LookFramePixels());
    memory.set(dac, module.LookFrameDac());
    const resized = frame === null || frame.width !== width || frame.height !== height;
    frame = { width, height, number };
    if (resized) layout();
    redraw();
  }

  // Inside an animation frame: the picture at the canvas's size, if anything changed.
  function draw() {
    if (!due) return;
    due = false;
    if (size !== null && (canvas.width !== size.width || canvas.height !== size.height)) {
      canvas.width = size.width;  // clears it: drawn again at once
      canvas.height = size.height;
    }
    if (frame === null || module === null) return;
    const start = performance.now();
    context.putImageData(drawLook(CANVAS, canvas.width, canvas.height), 0, 0);
    stats.lookMs += performance.now() - start;
    stats.picture = { look, width: canvas.width, height: canvas.height, refresh: frame.number };
  }

  // The canvas holds as many pixels as the screen gives it: a new size is drawn at the next
  // animation frame (until then the browser scales the last picture).
  const observer = new ResizeObserver((entries) => {
    const entry = entries[entries.length - 1];
    const box = entry.devicePixelContentBoxSize?.[0];
    const ratio = window.devicePixelRatio || 1;
    const width = Math.min(LARGEST, box ? box.inlineSize : Math.round(entry.contentRect.width * ratio));
    const height = Math.min(LARGEST, box ? box.blockSize : Math.round(entry.contentRect.height * ratio));
    if (width < 1 || height < 1) return;  // not laid out (hidden)
    size = { width, height };
    redraw();
  });
  try {
    observer.observe(canvas, { box: 'device-pixel-content-box' });
  } catch {
    observer.observe(canvas);  // a browser without device-pixel boxes: CSS pixels times the ratio
  }

  // ---- Size: as large as fits at 4:3, or with whole pixels: each emulated pixel a whole
  // number of device pixels across and down, the pair nearest to 4:3 that fits.
  // The layout where the picture takes the whole height (page.css): a phone held sideways.
  const sideways = window.matchMedia('(orientation: landscape) and (max-height: 540px)');
  function layout() {
    const style = canvas.style;
    const fit = () => { style.width = style.height = style.aspectRatio = style.minWidth = style.maxWidth = ''; };
    if (wholePixels.getAttribute('aria-pressed') !== 'true') return fit();
    const { width: dots, height: rows } = frame ?? unshown;
    const ratio = window.devicePixelRatio || 1;
    const reserved = document.fullscreenElement || sideways.matches
      ? 0 : 9 * parseFloat(getComputedStyle(document.documentElement).fontSize);
    const roomWidth = screen.clientWidth * ratio;
    const roomHeight = Math.max(window.innerHeight - reserved, 0) * ratio;
    const stretch = (3 * dots) / (4 * rows);  // rows per column for 4:3
    let across = 0, down = 0;
    for (let a = Math.floor(roomWidth / dots); a >= 1 && across === 0; --a) {
      const b = Math.max(1, Math.round(a * stretch));
      if (rows * b <= roomHeight) [across, down] = [a, b];
    }
    if (across === 0) return fit();  // not even one device pixel each fits: as large as fits
    style.aspectRatio = 'auto';
    style.minWidth = style.maxWidth = 'none';
    style.width = `${(dots * across) / ratio}px`;
    style.height = `${(rows * down) / ratio}px`;
  }
  wholePixels.addEventListener('click', () => {
    wholePixels.setAttribute('aria-pressed', wholePixels.getAttribute('aria-pressed') === 'true' ? 'false' : 'true');
    layout();
  });
  window.addEventListener('resize', layout);

  // ---- Look: the button names the look on show; a toggle keeps it in the address and in the
  // page's parameters (`query`), so that a reload, Run again and a shared link start with it.
  function showLook(name) {
    look = name;
    lookButton.textContent = `Look: ${look}`;
    redraw();
  }
  lookButton.addEventListener('click', () => {
    showLook(LOOKS[(LOOKS.indexOf(look) + 1) % LOOKS.length]);
    query.set('look', look);
    const kept = location.search.slice(1).split('&')
      .filter((part) => part !== '' && new URLSearchParams(part).keys().next().value !== 'look');
    history.replaceState(history.state, '', `${location.pathname}?${[...kept, `look=${look}`].join('&')}${location.hash}`);
  });

  // ---- Screenshot: the view's picture of the refresh on show, in the look on show.
  function screenshot() {
    if (frame === null || module === null) return null;
    const shot = document.createElement('canvas');
    shot.width = SHOT_WIDTH;
    shot.height = SHOT_HEIGHT;
    shot.getContext('2d').putImageData(drawLook(SHOT, SHOT_WIDTH, SHOT_HEIGHT), 0, 0);
    return { canvas: shot, refresh: frame.number };
  }

  return { load, takeFrame, draw, layout, screenshot, showLook };
};
