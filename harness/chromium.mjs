// The system's Chromium under playwright-core, for the page test and the benchmark: found on
// PATH (or named by CHROMIUM), with a new empty profile and nothing that calls the network.
import { accessSync, constants, mkdirSync } from 'node:fs';
import path from 'node:path';

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const folder of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const candidate = path.join(folder, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  return null;
}

// A browser context in `profileDir` (created empty); close it to end the browser. The page
// test's default viewport holds the picture at 1600x1200. `pixelRatio` screen pixels to a
// CSS pixel: the screen's own (a page's device-pixel boxes follow it), not only its emulation.
export async function launchChromium(playwright, executablePath, profileDir, viewport = { width: 1700, height: 1400 },
                                     pixelRatio = 1) {
  mkdirSync(profileDir, { recursive: true });
  return playwright.chromium.launchPersistentContext(profileDir, {
    executablePath,
    headless: true,
    acceptDownloads: true,
    viewport,
    deviceScaleFactor: pixelRatio,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', `--force-device-scale-factor=${pixelRatio}`],
  });
}
