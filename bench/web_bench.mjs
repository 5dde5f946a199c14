// Figures of the web pages (a benchmark, not a test): the main-thread time per refresh in
// headless Chromium, paced and unpaced, against the native headless run, and the gzipped
// transfer size of each page with everything it loads, and of each standalone page; and how
// long a link to a moment (#t=) takes from the page's opening until it is paused there.
//
//   node bench/web_bench.mjs [--site build/web/site] [--bin build/release/bin] [--seconds 60]
//
// Needs the web build (cmake --preset web), the release build and the web test driver
// (bash scripts/setup.sh).
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import { gzipSync } from 'node:zlib';

import { serveFolder } from '../scripts/web_server.mjs';
import { findChromium, launchChromium } from '../harness/chromium.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { values: options } = parseArgs({
  options: {
    site: { type: 'string', default: path.join(root, 'build/web/site') },
    bin: { type: 'string', default: path.join(root, 'build/release/bin') },
    seconds: { type: 'string', default: '60' },  // emulated seconds of the unpaced runs
    'paced-seconds': { type: 'string', default: '10' },
    viewport: { type: 'string', default: '1280x800' },
    repeat: { type: 'string', default: '3' },
  },
});
const playwright = createRequire(path.join(root, 'tests/host/web/package.json'))('playwright-core');
const repeat = Number(options.repeat);
const programs = ['intro', 'fontdemo'];

function best(runs, key) { return Math.min(...runs.map((run) => run[key])); }

// The native headless run of `seconds` emulated seconds: wall time per refresh (best of
// `repeat`, the process start included; the refreshes counted once, from a trace).
function native(program, seconds) {
  const binary = path.join(options.bin, program);
  const dir = mkdtempSync(path.join(tmpdir(), 'vkr-bench-'));
  const trace = path.join(dir, 'trace.txt');
  const counted = spawnSync(binary, ['--headless', '--until', String(seconds), '--trace', trace]);
  if (counted.error) throw counted.error;
  const refreshes = readFileSync(trace, 'utf8').split('\n').length - 1;
  rmSync(dir, { recursive: true, force: true });
  const runs = [];
  for (let i = 0; i < repeat; ++i) {
    const start = process.hrtime.bigint();
    const result = spawnSync(binary, ['--headless', '--until', String(seconds)]);
    if (result.error) throw result.error;
    runs.push({ perRefreshMs: Number(process.hrtime.bigint() - start) / 1e6 / refreshes });
  }
  return { perRefreshMs: best(runs, 'perRefreshMs'), refreshes };
}

// One page run: the module's own main-thread time per refresh (its waits left out), the
// whole main thread's task time per refresh (drawing and event handling included, from the
// browser's metrics) and the refreshes a wall second.
async function pageRun(context, url) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const taskSeconds = async () =>
    (await cdp.send('Performance.getMetrics')).metrics.find((metric) => metric.name === 'TaskDuration').value;
  const before = await taskSeconds();
  await page.goto(url);
  await page.waitForFunction(() => /^(exit|stopped|error)/.test(document.getElementById('status').textContent), null,
                             { timeout: 600000, polling: 100 });
  const after = await taskSeconds();
  const stats = await page.evaluate(() => window.vkrPage);
  await page.close();
  return {
    moduleMs: stats.busyMs / stats.refreshes,
    drawMs: stats.drawMs / stats.refreshes,
    lookMs: (stats.lookMs ?? NaN) / stats.refreshes,  // the page's own drawing (a site with the look)
    taskMs: ((after - before) * 1000) / stats.refreshes,
    rate: stats.refreshes / ((stats.endMs - stats.startMs) / 1000),
    refreshes: stats.refreshes,
  };
}

// From the navigation's start until the page is paused on the moment, in ms.
async function momentRun(context, url) {
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => /^(paused at|exit|stopped|error)/.test(document.getElementById('status').textContent),
                             null, { timeout: 600000, polling: 10 });
  const status = await page.textContent('#status');
  const openedMs = await page.evaluate(() => performance.now());
  await page.close();
  if (!status.startsWith('paused at')) throw new Error(`${url}: ${status}`);
  return openedMs;
}

function pageSizes(program) {
  // The look's script and module, where the build has them (an older site has neither).
  const files = [`${program}.html`, 'page.css', 'page_moments.js', 'page.js', 'page_picture.js', `${program}.js`,
                 `${program}.wasm`, 'look.wasm'].filter((file) => existsSync(path.join(options.site, file)));
  let raw = 0;
  let gzipped = 0;
  const parts = [];
  for (const file of files) {
    const bytes = readFileSync(path.join(options.site, file));
    const packed = gzipSync(bytes, { level: 9 }).length;
    raw += bytes.length;
    gzipped += packed;
    parts.push(`${file} ${(packed / 1024).toFixed(1)}`);
  }
  return { raw, gzipped, parts };
}

const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;
const ms = (value) => `${value.toFixed(3)} ms`;

const chromium = findChromium();
if (!chromium) throw new Error('no chromium on PATH (or in CHROMIUM)');
const profile = mkdtempSync(path.join(tmpdir(), 'vkr-bench-profile-'));
const served = await serveFolder(options.site);
const [width, height] = options.viewport.split('x').map(Number);
const context = await launchChromium(playwright, chromium, profile, { width, height });
try {
  console.log(`Chromium ${context.browser()?.version() ?? ''} (${chromium}), viewport ${options.viewport}, ` +
              `best of ${repeat} runs; times per refresh, ratios to the native headless run`);
  for (const program of programs) {
    const sizes = pageSizes(program);
    console.log(`\n${program}: transfer ${kb(sizes.gzipped)} gzipped (${kb(sizes.raw)} raw): ${sizes.parts.join(' KB, ')} KB`);
    const standalonePath = path.join(options.site, `${program}-standalone.html`);
    const standalone = existsSync(standalonePath) ? readFileSync(standalonePath) : null;
    if (standalone) console.log(`  ${program}-standalone.html: ${kb(gzipSync(standalone, { level: 9 }).length)} gzipped (${kb(standalone.length)} raw)`);
    const nativeRun = native(program, options.seconds);
    console.log(`  native headless      ${ms(nativeRun.perRefreshMs)} (${nativeRun.refreshes} refreshes, wall time)`);
    const report = (label, run) => {
      const ratio = (value) => `${(value / nativeRun.perRefreshMs).toFixed(2)}x`;
      const look = Number.isNaN(run.lookMs) ? '' : `, the look ${ms(run.lookMs)} outside it`;
      console.log(`  page, ${label.padEnd(14)} ${ms(run.moduleMs)} in the module (${ratio(run.moduleMs)}), of which ` +
                  `${ms(run.drawMs)} handing pictures over${look}; ${ms(run.taskMs)} all main-thread tasks ` +
                  `(${ratio(run.taskMs)}); ${run.rate.toFixed(3)} refreshes a second`);
    };
    const unpaced = [];
    for (let i = 0; i < repeat; ++i) unpaced.push(await pageRun(context, `${served.url}${program}.html?unpaced=1&until=${options.seconds}`));
    unpaced.sort((a, b) => a.moduleMs - b.moduleMs);
    report('unpaced', unpaced[0]);
    const paced = [];
    for (let i = 0; i < repeat; ++i) paced.push(await pageRun(context, `${served.url}${program}.html?until=${options['paced-seconds']}`));
    paced.sort((a, b) => a.moduleMs - b.moduleMs);
    report('paced', paced[0]);
    for (const [label, address] of [['served', `${served.url}${program}.html`],
                                    ['standalone', pathToFileURL(standalonePath).href]]) {
      for (const seconds of ['12.5', '60']) {
        const runs = [];
        for (let i = 0; i < repeat; ++i) runs.push(await momentRun(context, `${address}#t=${seconds}`));
        console.log(`  #t=${seconds.padEnd(5)} ${label.padEnd(11)} paused ${Math.min(...runs).toFixed(0)} ms after opening ` +
                    `(best of ${repeat}; slowest ${Math.max(...runs).toFixed(0)} ms)`);
      }
    }
  }
} finally {
  await context.close();
  served.server.close();
  rmSync(profile, { recursive: true, force: true });
}
