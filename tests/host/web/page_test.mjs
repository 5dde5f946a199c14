// The web pages in the system's Chromium, against the native headless runs of the same
// programs: the same trace lines, console text, exit statuses and pictures; keys, pointer,
// fullscreen and run again; pacing to the wall clock and the pause of a hidden page.
//
//   node tests/host/web/page_test.mjs --site build/web/site --intro build/release/bin/intro
//        --fontdemo build/release/bin/fontdemo --credit-line harness/credit_line.h
//
// Exits 77 (skipped) when the pages, playwright-core or chromium are missing, unless
// VKR_REQUIRE_WEB_TEST=1 asks for them.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';
import { parseArgs } from 'node:util';

import { serveFolder } from '../../../scripts/web_server.mjs';
import { findChromium, launchChromium } from '../../../harness/chromium.mjs';

const { values: options } = parseArgs({
  options: {
    site: { type: 'string' },
    intro: { type: 'string' },
    fontdemo: { type: 'string' },
    'credit-line': { type: 'string' },
  },
});

function skip(reason) {
  if (process.env.VKR_REQUIRE_WEB_TEST === '1') {
    console.error(`page_test: ${reason}`);
    process.exit(1);
  }
  console.log(`page_test: skipped: ${reason}`);
  process.exit(77);
}

for (const name of ['site', 'intro', 'fontdemo', 'credit-line']) {
  if (!options[name]) {
    console.error(`page_test: --${name} is missing`);
    process.exit(2);
  }
  options[name] = path.resolve(options[name]);
}
if (!existsSync(path.join(options.site, 'intro.html'))) skip(`no pages in ${options.site} (cmake --preset web)`);
const chromiumPath = findChromium();
if (!chromiumPath) skip('no chromium on PATH (or in CHROMIUM)');
let playwright;
try {
  playwright = await import('playwright-core');
} catch {
  skip('playwright-core is not installed (bash scripts/setup.sh)');
}

const creditLine = /kCreditLine\[\] = "([^"]*)"/.exec(readFileSync(options['credit-line'], 'utf8'))[1];
const workDir = mkdtempSync(path.join(tmpdir(), 'vkr-page-test-'));
let served;
let browser;

before(async () => {
  served = await serveFolder(options.site);
  browser = await launchChromium(playwright, chromiumPath, path.join(workDir, 'profile'));
});

after(async () => {
  await browser?.close();
  served?.server.close();
  rmSync(workDir, { recursive: true, force: true });
});

// The native headless run: its exit status, standard output and the files it wrote.
function runNative(program, args) {
  const result = spawnSync(options[program], ['--headless', ...args], { cwd: workDir, encoding: 'utf8' });
  assert.equal(result.error, undefined, String(result.error));
  return { status: result.status, stdout: result.stdout, stderr: result.stderr };
}

// A page of the site (or a file:// address), with every console error and page error it logs.
async function openPage(address, context = browser) {
  const page = await context.newPage();
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  await page.goto(/^file:/.test(address) ? address : served.url + address);
  return { page, problems };
}

async function waitForEnd(page, timeout = 60000) {
  await page.waitForFunction(() => /^(exit \d+|stopped|error)/.test(document.getElementById('status').textContent),
                             null, { timeout, polling: 50 });
  return page.textContent('#status');
}

async function waitForRefreshes(page, count) {
  await page.waitForFunction((n) => window.vkrPage.refreshes >= n, count, { polling: 20, timeout: 30000 });
}

async function closeClean(page, problems) {
  await page.close();
  assert.deepEqual(problems, [], 'the page logged errors');
}

// Compares decoded pixels in the page: the canvas's own (or a PNG's, such as a downloaded
// Screenshot) with a native --view-screenshot of the same size. The same pass draws both, on
// another compiler's maths: a pixel counts as differing when a channel is more than 2 levels
// apart. Gives the sizes, the differing pixels and the largest difference of any channel.
async function comparePixels(page, actual, expectedPng) {
  return page.evaluate(async ([actualPng, expected]) => {
    async function decode(base64) {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
                                             { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      return context.getImageData(0, 0, bitmap.width, bitmap.height);
    }
    const picture = document.getElementById('picture');
    const a = actualPng === null ? picture.getContext('2d').getImageData(0, 0, picture.width, picture.height)
                                 : await decode(actualPng);
    const e = await decode(expected);
    if (a.width !== e.width || a.height !== e.height) {
      return { size: `${a.width}x${a.height}`, expectedSize: `${e.width}x${e.height}` };
    }
    let differing = 0;
    let largest = 0;
    let first = null;
    for (let i = 0; i < a.data.length; i += 4) {
      const difference = Math.max(...[0, 1, 2].map((c) => Math.abs(a.data[i + c] - e.data[i + c])));
      largest = Math.max(largest, difference);
      if (difference > 2) {
        ++differing;
        if (first === null) {
          first = { x: (i / 4) % a.width, y: Math.floor(i / 4 / a.width), actual: [...a.data.slice(i, i + 3)],
                    expected: [...e.data.slice(i, i + 3)] };
        }
      }
    }
    return { size: `${a.width}x${a.height}`, expectedSize: `${e.width}x${e.height}`, differing, largest, first };
  }, [actual === 'canvas' ? null : actual.toString('base64'), expectedPng.toString('base64')]);
}

// The same pixels within 2 levels on at least 99.5 % of them.
function assertSamePicture(t, result, what) {
  assert.equal(result.size, result.expectedSize, `${what}: size`);
  const [width, height] = result.size.split('x').map(Number);
  t.diagnostic(`${what}: ${result.size}, ${result.differing} pixels more than 2 levels apart, largest difference ` +
               `${result.largest}`);
  assert.ok(result.differing <= 0.005 * width * height, `${what}: ${JSON.stringify(result)}`);
}

// The canvas in the page: its size in pixels and on the screen (CSS pixels times the ratio).
async function canvasSize(page) {
  return page.evaluate(() => {
    const picture = document.getElementById('picture');
    const box = picture.getBoundingClientRect();
    const ratio = window.devicePixelRatio;
    return { pixels: `${picture.width}x${picture.height}`, screen: `${box.width * ratio}x${box.height * ratio}` };
  });
}

// Until the canvas shows the refresh on show in `look` at that size (drawn at an animation frame).
async function waitForPicture(page, look, size) {
  await page.waitForFunction(([l, s]) => {
    const shown = window.vkrPage.picture;
    return shown !== null && shown.look === l && `${shown.width}x${shown.height}` === s;
  }, [look, size], { polling: 20, timeout: 10000 });
}

async function downloadScreenshot(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#screenshot')]);
  const file = path.join(workDir, download.suggestedFilename());
  await download.saveAs(file);
  return readFileSync(file);
}

test('traces, console text and exit statuses equal the native headless runs', async (t) => {
  const cases = [
    { program: 'intro', keys: '12:down:esc' },
    { program: 'intro', keys: '3:down:esc', until: '5' },  // a run stopped by its time limit
    { program: 'fontdemo', keys: '2:tap:space' },
    { program: 'fontdemo', keys: '1.5:down:lctrl,1.6:tap:ctrl-break,1.8:up:lctrl' },  // ^C, 255
    // Another machine, as --machine and --cycles choose it.
    { program: 'intro', keys: '6:down:esc', machine: '486dx2-66', cycles: '20000' },
  ];
  for (const c of cases) {
    const machine = c.machine ? `&machine=${c.machine}&cycles=${c.cycles}` : '';
    await t.test(`${c.program} keys=${c.keys}${c.until ? ` until=${c.until}` : ''}${machine}`, async () => {
      const trace = path.join(workDir, `${c.program}-trace.txt`);
      const until = c.until ? ['--until', c.until] : [];
      const machineArgs = c.machine ? ['--machine', c.machine, '--cycles', c.cycles] : [];
      const native = runNative(c.program, ['--keys', c.keys, '--trace', trace, ...until, ...machineArgs]);
      const { page, problems } = await openPage(
        `${c.program}.html?keys=${c.keys}&unpaced=1&trace=1${c.until ? `&until=${c.until}` : ''}${machine}`);
      const status = await waitForEnd(page);
      assert.equal(status, native.status === 124 ? 'stopped' : `exit ${native.status}`);
      assert.equal(await page.textContent('#console'), native.stdout);
      const pageTrace = await page.textContent('#trace');
      assert.ok(pageTrace.length > 0);
      assert.equal(pageTrace, readFileSync(trace, 'utf8'));
      await closeClean(page, problems);
    });
  }
});

test('holding Escape on the keyboard ends the intro with its credit line', async () => {
  const { page, problems } = await openPage('intro.html?until=60');
  await waitForRefreshes(page, 140);  // two seconds into the title scene, paced
  await page.keyboard.down('Escape');
  await page.waitForTimeout(1500);
  await page.keyboard.up('Escape');
  assert.equal(await waitForEnd(page), 'exit 0');
  assert.equal(await page.textContent('#console'), `${creditLine}\n`);
  await closeClean(page, problems);
});

test('pointer: clicks and double-clicks stay the page\'s, a long press holds Esc; a click is a key for the font demo', async () => {
  {
    const { page, problems } = await openPage('intro.html?unpaced=1&until=600');
    await waitForRefreshes(page, 200);
    const box = await page.locator('#picture').boundingBox();
    const middle = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await page.mouse.click(middle.x, middle.y);
    await page.mouse.dblclick(middle.x, middle.y);
    await page.waitForFunction(() => document.fullscreenElement?.id === 'screen');
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement === null);
    // Esc held for a moment would have ended the scene cycle within the 63-frame fade.
    const clicked = await page.evaluate(() => window.vkrPage.refreshes);
    await waitForRefreshes(page, clicked + 300);
    assert.equal(await page.textContent('#status'), 'running');
    assert.equal(await page.textContent('#console'), '');
    const { x, y } = await page.locator('#picture').boundingBox().then((b) => ({ x: b.x + b.width / 2, y: b.y + b.height / 2 }));
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.waitForTimeout(1800);
    await page.mouse.up();
    assert.equal(await waitForEnd(page), 'exit 0');
    assert.equal(await page.textContent('#console'), `${creditLine}\n`);
    await closeClean(page, problems);
  }
  {
    // Paced: a font demo waiting for a key runs through idle refreshes so fast unpaced that
    // it can reach the time limit before the click comes.
    const { page, problems } = await openPage('fontdemo.html?until=600');
    await waitForRefreshes(page, 20);
    await page.click('#esc-key');
    assert.equal(await waitForEnd(page), 'exit 0');
    // Run again: a new machine; a double-click goes fullscreen only, a click ends the demo.
    await page.click('#run-again');
    await page.waitForFunction(() => document.getElementById('status').textContent === 'running');
    await page.dblclick('#picture');
    await page.waitForFunction(() => document.fullscreenElement?.id === 'screen');
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement === null);
    const clicked = await page.evaluate(() => window.vkrPage.refreshes);
    await waitForRefreshes(page, clicked + 70);
    assert.equal(await page.textContent('#status'), 'running');
    await page.click('#picture');
    assert.equal(await waitForEnd(page), 'exit 0');
    await closeClean(page, problems);
  }
});

test('Ctrl+Pause is Ctrl-Break', async () => {
  const native = runNative('fontdemo', ['--keys', '1:tap:ctrl-break']);
  const { page, problems } = await openPage('fontdemo.html?until=600');
  await waitForRefreshes(page, 20);
  await page.keyboard.down('Control');
  await page.keyboard.down('Pause');
  await page.waitForTimeout(100);
  await page.keyboard.up('Pause');
  await page.keyboard.up('Control');
  assert.equal(await waitForEnd(page), `exit ${native.status}`);
  assert.equal(await page.textContent('#console'), native.stdout);
  await closeClean(page, problems);
});

test('the canvas at the screen\'s pixels and the Screenshot equal --view-screenshot in the look on show', async (t) => {
  const cases = [
    // Whole pixels: 5 x 6 screen pixels a dot in mode 13h, a canvas of 1600x1200.
    { name: 'mode 13h, crt (the default), Whole pixels', page: 'until=2.6&unpaced=1', args: ['--until', '2.6'],
      shot: '2.6', look: 'crt', status: 'stopped', wholePixels: true },
    { name: 'mode 13h, look=sharp, Whole pixels', page: 'until=2.6&unpaced=1&look=sharp', args: ['--until', '2.6'],
      shot: '2.6', look: 'sharp', status: 'stopped', wholePixels: true },
    // Two screen pixels to a CSS pixel: Whole pixels 5 x 6 is an 800x600 picture of 1600x1200.
    { name: 'mode 13h, crt, Whole pixels at a pixel ratio of 2', page: 'until=2.6&unpaced=1', args: ['--until', '2.6'],
      shot: '2.6', look: 'crt', status: 'stopped', wholePixels: true, pixelRatio: 2 },
    // As large as fits in the 1700x1400 viewport: 1600x1200 too.
    { name: 'text mode, crt: the credit line after the end', page: 'keys=12:down:esc&unpaced=1',
      args: ['--keys', '12:down:esc'], shot: '30', look: 'crt', status: 'exit 0', wholePixels: false },
  ];
  for (const c of cases) {
    await t.test(c.name, async (t) => {
      const file = `view-${c.look}-${c.shot}.png`;
      const native = runNative('intro', [...c.args, '--look', c.look, '--view-screenshot', `${c.shot}:${file}`]);
      assert.equal(native.stderr.replace(/^intro: the program did not end.*\n/, ''), '');
      const expected = readFileSync(path.join(workDir, file));
      const context = c.pixelRatio ? await launchChromium(playwright, chromiumPath, path.join(workDir, 'profile-ratio'),
                                                          { width: 850, height: 744 }, c.pixelRatio) : browser;
      t.after(() => context === browser || context.close());
      const { page, problems } = await openPage(`intro.html?${c.page}`, context);
      assert.equal(await waitForEnd(page), c.status);
      if (c.wholePixels) await page.click('#whole-pixels');
      await waitForPicture(page, c.look, '1600x1200');
      assert.deepEqual(await canvasSize(page), { pixels: '1600x1200', screen: '1600x1200' });
      if (c.pixelRatio) assert.equal(await page.evaluate(() => document.getElementById('picture').clientWidth), 800);
      assert.equal(await page.textContent('#look'), `Look: ${c.look}`);
      assertSamePicture(t, await comparePixels(page, 'canvas', expected), 'the canvas');
      assertSamePicture(t, await comparePixels(page, await downloadScreenshot(page), expected), 'the Screenshot');
      if (!c.wholePixels) {
        // Whole pixels in text mode: 2 x 3 screen pixels a dot of 720x400, from the refresh's
        // size, not the canvas's.
        await page.click('#whole-pixels');
        await waitForPicture(page, c.look, '1440x1200');
        assert.deepEqual(await canvasSize(page), { pixels: '1440x1200', screen: '1440x1200' });
      }
      await closeClean(page, problems);
    });
  }
});

test('paused, the picture is drawn again on a Look or Whole pixels toggle and a resize without running the program, which then goes on',
     async (t) => {
  const nativeTrace = path.join(workDir, 'paused-trace.txt');
  runNative('intro', ['--until', '5', '--trace', nativeTrace]);
  const { page, problems } = await openPage('intro.html?until=5&trace=1');
  await waitForRefreshes(page, 140);  // two seconds into the title scene, paced
  await page.click('#pause');
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('paused at '));
  await waitForPicture(page, 'crt', '1600x1200');
  const { refresh } = await page.evaluate(() => window.vkrPage.picture);
  const refreshes = await page.evaluate(() => window.vkrPage.refreshes);
  // The native views of the refresh on show, at its own time.
  const line = readFileSync(nativeTrace, 'utf8').split('\n').find((l) => l.startsWith(`${refresh}\t`));
  const ns = BigInt(line.split('\t')[1]);
  const at = `${ns / 1000000000n}.${String(ns % 1000000000n).padStart(9, '0')}`;
  for (const [look, size] of [['crt', '1600x1200'], ['sharp', '1600x1200'], ['crt', '800x600']]) {
    runNative('intro', ['--until', '5', '--look', look, '--view-size', size,
                        '--view-screenshot', `${at}:paused-${look}-${size}.png`]);
  }
  const expected = (look, size) => readFileSync(path.join(workDir, `paused-${look}-${size}.png`));
  assertSamePicture(t, await comparePixels(page, 'canvas', expected('crt', '1600x1200')), 'paused, crt');

  await page.click('#look');
  await waitForPicture(page, 'sharp', '1600x1200');
  assert.equal(await page.textContent('#look'), 'Look: sharp');
  assert.equal(await page.evaluate(() => location.search), '?until=5&trace=1&look=sharp', 'the look kept in the address');
  assertSamePicture(t, await comparePixels(page, 'canvas', expected('sharp', '1600x1200')), 'paused, sharp');

  // A smaller window: an 800x600 picture, 1.5 screen rows to each of the tube's lines.
  await page.setViewportSize({ width: 1000, height: 744 });
  await waitForPicture(page, 'sharp', '800x600');
  assert.deepEqual(await canvasSize(page), { pixels: '800x600', screen: '800x600' });
  await page.click('#look');
  await waitForPicture(page, 'crt', '800x600');
  assertSamePicture(t, await comparePixels(page, 'canvas', expected('crt', '800x600')), 'paused, crt, 800x600');
  // Whole pixels there: 2 x 2 screen pixels a dot (2 x 3 would not fit 600 rows).
  await page.click('#whole-pixels');
  await waitForPicture(page, 'crt', '640x400');
  assert.deepEqual(await canvasSize(page), { pixels: '640x400', screen: '640x400' });

  assert.equal((await page.evaluate(() => window.vkrPage.picture)).refresh, refresh, 'the refresh on show');
  assert.equal(await page.evaluate(() => window.vkrPage.refreshes), refreshes, 'refreshes while paused');
  assert.match(await page.textContent('#status'), /^paused at /);
  // Resumed, the run goes on undisturbed to the same trace as the native run's.
  await page.click('#pause');
  assert.equal(await waitForEnd(page), 'stopped');
  assert.equal(await page.textContent('#trace'), readFileSync(nativeTrace, 'utf8'));
  await closeClean(page, problems);
});

test('fullscreen from the button and Alt+Enter keeps the picture at 4:3; run again at any time', async () => {
  const { page, problems } = await openPage('fontdemo.html?until=600');
  await waitForRefreshes(page, 5);
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement?.id === 'screen');
  const box = await page.locator('#picture').boundingBox();
  assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, `${box.width}x${box.height}`);
  await page.keyboard.press('Alt+Enter');
  await page.waitForFunction(() => document.fullscreenElement === null);
  assert.equal(await page.textContent('#status'), 'running');  // neither key reached the program
  // Run again while it runs: a new machine from the start, and only it ends.
  await waitForRefreshes(page, 60);
  await page.click('#run-again');
  await page.waitForFunction(() => window.vkrPage.refreshes < 30 && document.getElementById('status').textContent === 'running');
  await page.click('#esc-key');
  assert.equal(await waitForEnd(page), 'exit 0');
  await closeClean(page, problems);
});

test('paced: 70.086 refreshes a wall second; a hidden page and the Pause key pause, and it resumes without a burst', async (t) => {
  const native = path.join(workDir, 'paced-trace.txt');
  runNative('intro', ['--until', '14', '--trace', native]);
  const { page, problems } = await openPage('intro.html?until=14&trace=1');
  await waitForRefreshes(page, 70);
  const sample = () => page.evaluate(() => ({ refreshes: window.vkrPage.refreshes, ms: performance.now() }));
  const start = await sample();
  await page.waitForTimeout(10000);
  const end = await sample();
  const rate = (end.refreshes - start.refreshes) / ((end.ms - start.ms) / 1000);
  t.diagnostic(`${rate.toFixed(3)} refreshes a wall second over ${((end.ms - start.ms) / 1000).toFixed(1)} s`);
  assert.ok(Math.abs(rate / 70.086 - 1) < 0.03, `${rate.toFixed(3)} refreshes a second`);

  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  await page.waitForTimeout(200);
  const hiddenStart = await sample();
  await page.waitForTimeout(1500);
  const hiddenEnd = await sample();
  assert.equal(hiddenEnd.refreshes, hiddenStart.refreshes, 'refreshes while hidden');
  assert.match(await page.textContent('#status'), /^paused at \d+\.\d{3} s$/);
  await setHidden(false);
  const resumed = await sample();
  await page.waitForTimeout(1000);
  const second = await sample();
  const afterPause = (second.refreshes - resumed.refreshes) / ((second.ms - resumed.ms) / 1000);
  assert.ok(Math.abs(afterPause / 70.086 - 1) < 0.1, `${afterPause.toFixed(1)} refreshes a second after the pause`);

  // The Pause key stops emulated time as hiding does; the button resumes it.
  await page.keyboard.press('Pause');
  await page.waitForTimeout(200);
  const pausedStart = await sample();
  await page.waitForTimeout(1000);
  assert.equal((await sample()).refreshes, pausedStart.refreshes, 'refreshes while paused');
  assert.match(await page.textContent('#status'), /^paused at \d+\.\d{3} s$/);
  assert.equal(await page.textContent('#pause'), 'Resume');
  await page.click('#pause');
  await waitForRefreshes(page, pausedStart.refreshes + 35);
  assert.equal(await page.textContent('#status'), 'running');

  assert.equal(await waitForEnd(page), 'stopped');
  assert.equal(await page.textContent('#trace'), readFileSync(native, 'utf8'), 'pacing changed the run');
  await closeClean(page, problems);
});

test('query parameters are read once, by the module: a bad one, a repeat or a NUL is one error line and no run',
     async (t) => {
  const cases = [
    { query: 'keys=12:down:nosuchkey', status: 'error: keys: key event "12:down:nosuchkey" names an unknown key "nosuchkey"' },
    { query: 'until=soon', status: 'error: until=soon: not a number of seconds' },
    { query: 'trace=yes', status: 'error: trace=yes: give 1 or 0' },
    { query: 'until=1&until=2', status: 'error: until is given 2 times ("1", "2"); give it once' },
    { query: 'machine=fast%00x', status: 'error: machine: the value holds a NUL byte' },
    { query: 'look=bogus', status: 'error: look=bogus: not a look; give crt or sharp' },
  ];
  for (const c of cases) {
    await t.test(c.query, async () => {
      const { page, problems } = await openPage(`intro.html?${c.query}`);
      assert.equal(await waitForEnd(page), c.status);
      assert.deepEqual(problems, [`console: intro: ${c.status.slice('error: '.length)}`]);
      assert.equal(await page.evaluate(() => window.vkrPage.refreshes), 0);
      await page.close();
    });
  }
  await t.test('a bare trace switch is on, and #trace shows it', async () => {
    const trace = path.join(workDir, 'bare-trace.txt');
    runNative('intro', ['--until', '1', '--trace', trace]);
    const { page, problems } = await openPage('intro.html?trace&unpaced=1&until=1');
    assert.equal(await waitForEnd(page), 'stopped');
    assert.ok(await page.isVisible('#trace'));
    assert.equal(await page.textContent('#trace'), readFileSync(trace, 'utf8'));
    await closeClean(page, problems);
  });
});

test('a parameter the page does not know is named beside the status, and the run goes on without it', async () => {
  const { page, problems } = await openPage('intro.html?untill=5&KEYS=1:tap:a&until=1&unpaced=1&utm_source=x&fbclid=y');
  assert.equal(await waitForEnd(page), 'stopped');
  assert.ok(await page.isVisible('#note'));
  assert.equal(await page.textContent('#note'),
               'unknown parameters left out: "untill", "KEYS", "utm_source", "fbclid"; ' +
               'the page knows keys, until, machine, cycles, unpaced, trace, look');
  // Run again: the same note, once.
  await page.click('#run-again');
  assert.equal(await waitForEnd(page), 'stopped');
  assert.match(await page.textContent('#note'), /^unknown parameters left out: "untill", "KEYS", "utm_source", "fbclid";/);
  await closeClean(page, problems);
  const known = await openPage('intro.html?until=1&unpaced=1');
  assert.equal(await waitForEnd(known.page), 'stopped');
  assert.ok(!(await known.page.isVisible('#note')), 'no note when every parameter is known');
  await closeClean(known.page, known.problems);
});

test('the standalone page plays from a file, its look inside; the served page opened as a file names it', async (t) => {
  const trace = path.join(workDir, 'standalone-trace.txt');
  const native = runNative('intro', ['--keys', '5.9:down:esc', '--trace', trace, '--view-screenshot', '30:standalone.png']);
  const fileUrl = (name) => pathToFileURL(path.join(options.site, name)).href;
  {
    const { page, problems } = await openPage(fileUrl('intro-standalone.html') + '?keys=5.9:down:esc&unpaced=1&trace=1');
    assert.equal(await waitForEnd(page), `exit ${native.status}`);
    assert.equal(native.status, 0);
    assert.equal(await page.textContent('#console'), native.stdout);
    assert.equal(await page.textContent('#trace'), readFileSync(trace, 'utf8'));
    await waitForPicture(page, 'crt', '1600x1200');
    assertSamePicture(t, await comparePixels(page, 'canvas', readFileSync(path.join(workDir, 'standalone.png'))),
                      'the standalone page\'s canvas');
    await closeClean(page, problems);
  }
  {
    const { page, problems } = await openPage(fileUrl('intro.html'));
    const status = await waitForEnd(page);
    assert.match(status, /^error: intro\.html needs a web server .*intro-standalone\.html/);
    assert.deepEqual(problems, [`console: intro: ${status.slice('error: '.length)}`]);
    await page.close();
  }
});

// The native trace's lines up to the refresh on show at `seconds` (each line: number, time in
// ns, ...), as the page's #trace holds them.
function traceUpTo(lines, seconds) {
  const ns = Math.round(seconds * 1e9);
  return lines.filter((line) => Number(line.split('\t')[1]) <= ns).map((line) => line + '\n').join('');
}

async function waitForStatus(page, pattern, timeout = 30000) {
  await page.waitForFunction((source) => new RegExp(source).test(document.getElementById('status').textContent),
                             pattern.source, { timeout, polling: 20 });
  return page.textContent('#status');
}

test('a moment in the link: opened paused on the native refresh, Step, Share, a seek back, live keys in the link, bad moments',
     async (t) => {
  const nativeTrace = path.join(workDir, 'moment-trace.txt');
  runNative('intro', ['--until', '13', '--trace', nativeTrace, '--look', 'crt', '--view-screenshot', '12.5:moment.png']);
  const native = readFileSync(nativeTrace, 'utf8').split('\n').filter((line) => line !== '');
  const standalone = pathToFileURL(path.join(options.site, 'intro-standalone.html')).href;

  const { page, problems } = await openPage(`${standalone}?trace=1#t=12.5`);
  await waitForStatus(page, /^paused at 12\.500 s$/);
  t.diagnostic(`paused at 12.5 s ${(await page.evaluate(() => performance.now())).toFixed(0)} ms after the page was opened`);
  assert.equal(await page.textContent('#trace'), traceUpTo(native, 12.5));
  {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#screenshot')]);
    assert.equal(download.suggestedFilename(), 'intro-12.500s.png');
    const file = path.join(workDir, 'moment-shot.png');
    await download.saveAs(file);
    assertSamePicture(t, await comparePixels(page, readFileSync(file), readFileSync(path.join(workDir, 'moment.png'))),
                      'the Screenshot at the moment');
  }

  // Step: exactly the next refresh, named by the first millisecond it is on show.
  const shownLines = traceUpTo(native, 12.5).split('\n').length - 1;
  const next = native[shownLines].split('\t');
  const nextMs = Math.ceil(Number(next[1]) / 1e6);
  await page.click('#step');
  await waitForStatus(page, new RegExp(`^paused at ${(nextMs / 1000).toFixed(3).replace('.', '\\.')} s$`));
  assert.equal(await page.textContent('#trace'), traceUpTo(native, 12.5) + native[shownLines] + '\n');

  // Share: the moment in the address, which opens on that refresh again.
  await page.click('#share');
  await page.waitForFunction(() => document.getElementById('moment-note').textContent !== '');
  const link = page.url();
  assert.match(link, new RegExp(`^file:.*intro-standalone\\.html\\?trace=1#t=${nextMs / 1000}$`));
  {
    // What other sites add to a link they pass on does not stop it.
    const reopened = await openPage(link.replace('?trace=1', '?trace=1&utm_source=chat&fbclid=x1'));
    await waitForStatus(reopened.page, new RegExp(`^paused at ${(nextMs / 1000).toFixed(3).replace('.', '\\.')} s$`));
    assert.equal(await reopened.page.textContent('#trace'), traceUpTo(native, 12.5) + native[shownLines] + '\n');
    await closeClean(reopened.page, reopened.problems);
  }

  // Typed into the address: back to 2.5 s, rebuilt from power-on.
  await page.evaluate(() => { location.hash = 't=2.5'; });
  await waitForStatus(page, /^paused at 2\.500 s$/);
  assert.equal(await page.textContent('#trace'), traceUpTo(native, 2.5));
  // The timeline's arrows seek and stay with it: no key joins the script (checked below).
  await page.focus('#timeline');
  await page.keyboard.press('ArrowRight');
  await waitForStatus(page, /^paused at 2\.600 s$/);
  assert.equal(await page.textContent('#trace'), traceUpTo(native, 2.6));

  // Live keys join the key script: Esc held on the button from 2.6 s ends the scene cycle;
  // the shared link gives the same run as the native one with those keys.
  await page.click('#pause');
  await waitForStatus(page, /^running$/);
  const box = await page.locator('#esc-key').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  const held = await page.evaluate(() => window.vkrPage.refreshes);
  await waitForRefreshes(page, held + 20);
  await page.mouse.up();
  await waitForRefreshes(page, held + 90);  // into the fade to black
  await page.click('#pause');
  const paused = await waitForStatus(page, /^paused at /);
  await page.click('#share');
  const keysLink = new URL(page.url());
  const keys = keysLink.searchParams.get('keys');
  assert.match(keys, /^[\d.]+:down:esc,[\d.]+:up:esc$/);
  const moment = keysLink.hash.replace('#t=', '');
  assert.equal(paused, `paused at ${Number(moment).toFixed(3)} s`);
  const keysTrace = path.join(workDir, 'moment-keys-trace.txt');
  runNative('intro', ['--keys', keys, '--until', moment, '--trace', keysTrace]);
  assert.equal(await page.textContent('#trace'), readFileSync(keysTrace, 'utf8'));
  {
    const reopened = await openPage(keysLink.href);
    await waitForStatus(reopened.page, new RegExp(`^${paused}$`));
    assert.equal(await reopened.page.textContent('#trace'), readFileSync(keysTrace, 'utf8'));
    await closeClean(reopened.page, reopened.problems);
  }
  await closeClean(page, problems);

  await t.test('a moment after the program\'s end opens on its last picture with the exit shown', async () => {
    const endTrace = path.join(workDir, 'moment-end-trace.txt');
    const ended = runNative('intro', ['--keys', '3:down:esc', '--trace', endTrace]);
    const { page: endPage, problems: endProblems } = await openPage('intro.html?keys=3:down:esc&trace=1#t=600');
    assert.equal(await waitForEnd(endPage), `exit ${ended.status}`);
    assert.equal(await endPage.textContent('#trace'), readFileSync(endTrace, 'utf8'));
    assert.match(await endPage.textContent('#moment-note'), /^the program ended at \d+\.\d{3} s, before 600\.000 s$/);
    await closeClean(endPage, endProblems);
  });

  const bad = [
    { hash: 't=-1', status: 'error: t=-1: not a number of seconds; give one such as t=12.5' },
    { hash: 't=abc', status: 'error: t=abc: not a number of seconds; give one such as t=12.5' },
    { hash: 't=1e9', status: 'error: t=1e9: not a number of seconds; give one such as t=12.5' },
    { hash: 't=3600.5', status: 'error: t=3600.5: give a moment from 0 to 3600 seconds' },
    { hash: 't=1&t=2', status: 'error: t is given 2 times ("1", "2"); give it once' },
    { query: 'until=5', hash: 't=6', status: 'error: t=6: after the run\'s time limit (until=5); give a moment up to it' },
  ];
  for (const c of bad) {
    await t.test(`${c.query ?? ''}#${c.hash}`, async () => {
      const { page: badPage, problems: badProblems } = await openPage(`intro.html?${c.query ?? ''}#${c.hash}`);
      assert.equal(await waitForEnd(badPage), c.status);
      assert.deepEqual(badProblems, [`console: intro: ${c.status.slice('error: '.length)}`]);
      assert.equal(await badPage.evaluate(() => window.vkrPage.refreshes), 0);
      await badPage.close();
    });
  }
});

test('Record: a WebM of what the canvas showed, as long as the recording, named after its moment', async (t) => {
  const ffprobe = spawnSync('ffprobe', ['-version']);
  if (ffprobe.error) {
    t.skip('no ffprobe on PATH');
    return;
  }
  const { page, problems } = await openPage('intro.html?until=600');
  await waitForRefreshes(page, 70);
  await page.click('#record');
  const started = await page.evaluate(() => ({ refreshes: window.vkrPage.refreshes, ms: performance.now() }));
  await waitForRefreshes(page, started.refreshes + 210);  // 3 s of the paced intro
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#record')]);
  const recordedS = (await page.evaluate(() => performance.now()) - started.ms) / 1000;
  assert.match(download.suggestedFilename(), /^intro-\d+\.\d{3}s\.webm$/);
  const file = path.join(workDir, download.suggestedFilename());
  await download.saveAs(file);
  const probe = spawnSync('ffprobe', ['-v', 'error', '-count_packets', '-select_streams', 'v:0', '-show_entries',
                                      'stream=codec_name,nb_read_packets:format=duration,format_name', '-of', 'json', file],
                          { encoding: 'utf8' });
  assert.equal(probe.status, 0, probe.stderr);
  const info = JSON.parse(probe.stdout);
  const seconds = Number(info.format.duration);
  const frames = Number(info.streams[0].nb_read_packets);
  t.diagnostic(`${info.streams[0].codec_name}, ${seconds.toFixed(3)} s, ${frames} frames, recorded for ${recordedS.toFixed(3)} s`);
  assert.match(info.format.format_name, /webm/);
  assert.ok(Math.abs(seconds - recordedS) < 0.5, `${seconds} s long, recorded for ${recordedS} s`);
  assert.ok(frames / seconds >= 20, `${frames} frames in ${seconds} s`);
  await closeClean(page, problems);
});
