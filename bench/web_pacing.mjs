// How the paced intro page reaches the display (a benchmark, not a test): over a stretch of
// the paced intro in headless Chromium, the canvas draws per animation frame, the draws made
// outside any animation frame callback, the share of frames that got a new picture, and the
// gaps between new pictures in milliseconds and in frames, and the canvas's size in pixels.
//
//   node bench/web_pacing.mjs [--site build/web/site] [--seconds 8] [--repeat 3]
//        [--viewport 1700x1400 --whole-pixels] [--fullscreen] [--look crt|sharp]
//
// Needs the web build (cmake --preset web) and the web test driver (bash scripts/setup.sh).
// Give --site again for another build's site: the runs take turns, so that the figures of
// both come from the same minutes. --whole-pixels presses the page's Whole pixels (5x6 at
// 1600x1200 in a 1700x1400 viewport), --fullscreen its Fullscreen (2880x2160 in a 3840x2160
// viewport, as on a 4K screen); --look is the page's look= parameter.
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

import { serveFolder } from '../scripts/web_server.mjs';
import { findChromium, launchChromium } from '../harness/chromium.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { values: options } = parseArgs({
  options: {
    site: { type: 'string', multiple: true, default: [path.join(root, 'build/web/site')] },
    seconds: { type: 'string', default: '8' },
    'settle-seconds': { type: 'string', default: '1' },  // left out at the start (loading)
    viewport: { type: 'string', default: '1280x800' },
    repeat: { type: 'string', default: '3' },
    'whole-pixels': { type: 'boolean', default: false },
    fullscreen: { type: 'boolean', default: false },
    look: { type: 'string' },
  },
});
const playwright = createRequire(path.join(root, 'tests/host/web/package.json'))('playwright-core');

// Runs in the page before its own scripts: numbers the animation frames with a callback
// that comes first in each frame, marks the time inside any frame callback, and logs each
// canvas draw with the frame it fell in.
function instrument() {
  const log = { frames: [], draws: [] };
  window.vkrPacing = log;
  const request = window.requestAnimationFrame.bind(window);
  let insideFrame = false;
  window.requestAnimationFrame = (callback) => request((time) => {
    insideFrame = true;
    try {
      callback(time);
    } finally {
      insideFrame = false;
    }
  });
  const countFrame = (time) => {
    log.frames.push(time);
    request(countFrame);
  };
  request(countFrame);
  for (const name of ['putImageData', 'drawImage']) {
    const draw = CanvasRenderingContext2D.prototype[name];
    CanvasRenderingContext2D.prototype[name] = function logged(...args) {
      if (this.canvas.id === 'picture') {
        log.draws.push({ frame: log.frames.length - 1, inside: insideFrame, ms: performance.now() });
      }
      return draw.apply(this, args);
    };
  }
}

function percentile(sorted, p) {
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

async function measure(context, url) {
  const page = await context.newPage();
  await page.addInitScript(instrument);
  await page.goto(url);
  await page.waitForFunction(() => document.getElementById('status').textContent === 'running', null,
                             { timeout: 60000, polling: 50 });
  if (options['whole-pixels']) await page.click('#whole-pixels');
  if (options.fullscreen) {
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement !== null);
  }
  const settle = Number(options['settle-seconds']) * 1000;
  const span = Number(options.seconds) * 1000;
  await page.waitForTimeout(settle + span);
  const log = await page.evaluate(() => window.vkrPacing);
  const canvas = await page.evaluate(() => {
    const picture = document.getElementById('picture');
    const box = picture.getBoundingClientRect();
    return { css: `${box.width}x${box.height}`, pixels: `${picture.width}x${picture.height}`,
             lookMs: window.vkrPage.lookMs };
  });
  await page.close();

  const first = log.frames.findIndex((time) => time >= log.frames[0] + settle);
  const last = log.frames.findIndex((time) => time >= log.frames[first] + span);
  const frames = last - first;
  const draws = log.draws.filter((draw) => draw.frame >= first && draw.frame < last);
  const perFrame = new Array(frames).fill(0);
  for (const draw of draws) ++perFrame[draw.frame - first];
  const periods = log.frames.slice(first + 1, last + 1).map((time, i) => time - log.frames[first + i]).sort((a, b) => a - b);
  const drawnFrames = perFrame.map((count, i) => (count > 0 ? i : -1)).filter((i) => i >= 0);
  const frameGaps = drawnFrames.slice(1).map((frame, i) => frame - drawnFrames[i]).sort((a, b) => a - b);
  const msGaps = draws.slice(1).map((draw, i) => draw.ms - draws[i].ms).sort((a, b) => a - b);
  return {
    frames,
    frameMs: percentile(periods, 50),
    outside: draws.filter((draw) => !draw.inside).length,
    counts: [0, 1, 2, 3].map((n) => perFrame.filter((count) => (n < 3 ? count === n : count >= n)).length),
    newShare: drawnFrames.length / frames,
    frameGaps: [50, 95, 99, 100].map((p) => percentile(frameGaps, p)),
    msGaps: [50, 95, 99, 100].map((p) => percentile(msGaps, p)),
    canvas,
    // The look's drawing (where the page has it), over the whole run.
    lookMsPerDraw: canvas.lookMs === undefined ? NaN : canvas.lookMs / log.draws.length,
  };
}

const chromium = findChromium();
if (!chromium) throw new Error('no chromium on PATH (or in CHROMIUM)');
const profile = mkdtempSync(path.join(tmpdir(), 'vkr-pacing-profile-'));
const sites = [];
for (const site of options.site) sites.push({ site, served: await serveFolder(site) });
const [width, height] = options.viewport.split('x').map(Number);
const context = await launchChromium(playwright, chromium, profile, { width, height });
const query = `until=60${options.look ? `&look=${options.look}` : ''}`;
try {
  console.log(`Chromium ${context.browser()?.version() ?? ''}, viewport ${options.viewport}` +
              `${options['whole-pixels'] ? ', Whole pixels' : ''}${options.fullscreen ? ', fullscreen' : ''}, ` +
              `intro.html?${query}, ` +
              `the paced intro over ${options.seconds} s after ${options['settle-seconds']} s`);
  for (let i = 0; i < Number(options.repeat); ++i) {
    for (const { site, served } of sites) {
      const r = await measure(context, `${served.url}intro.html?${query}`);
      const fixed = (values, digits) => values.map((value) => value.toFixed(digits)).join(' / ');
      console.log(`run ${i + 1}${sites.length > 1 ? ` ${site}` : ''}: canvas ${r.canvas.pixels} pixels at ` +
                  `${r.canvas.css} CSS px; ${r.frames} frames (${(1000 / r.frameMs).toFixed(1)} Hz); ` +
                  `frames with 0/1/2/3+ draws: ${r.counts.join(' / ')}; draws outside a frame: ${r.outside}; ` +
                  `frames with a new picture: ${(100 * r.newShare).toFixed(1)} %; ` +
                  `gap p50/p95/p99/max: ${fixed(r.frameGaps, 0)} frames, ${fixed(r.msGaps, 1)} ms` +
                  `${Number.isNaN(r.lookMsPerDraw) ? '' : `; the look ${r.lookMsPerDraw.toFixed(2)} ms a picture`}`);
    }
  }
} finally {
  await context.close();
  for (const { served } of sites) served.server.close();
  rmSync(profile, { recursive: true, force: true });
}
