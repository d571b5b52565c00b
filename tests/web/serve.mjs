// Starting `panelhost serve` and a headless Debian Chromium for the browser
// tests and the benchmark. The environment names the program and the files:
//   PANELHOST   the program, with the emulator in front where one is needed
//   PANEL       the panel.cfg to serve, GAUGES its libraries, STATES the named states
//   BUNDLE      the folder to run in (it holds sound/click.wav)
//   FIXTURES    the test gauges, AIRCRAFT an author's panel folder (panel.cfg and its background)
//   EDITING     a folder holding an author's panel.cfg full of comments and odd spacing
import { spawn } from "node:child_process";
import { chromium } from "playwright-core";

export const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set`);
  return value;
};

export function programWords() {
  return env("PANELHOST").split(" ").filter(Boolean);
}

// Starts the server on a free port; resolves with its address and the process.
export function startServer(extra = [], { cwd = env("BUNDLE") } = {}) {
  const [program, ...words] = programWords();
  const server = spawn(program, [...words, "serve", "--port", "0", ...extra], {
    cwd,
    stdio: ["ignore", "pipe", "pipe"],
  });
  return new Promise((resolve, reject) => {
    let output = "";
    const timer = setTimeout(() => reject(new Error(`no address from panelhost serve:\n${output}`)), 60000);
    const read = (chunk) => {
      output += chunk;
      const found = output.match(/serving at (http:\/\/[^/\s]+\/)/);
      if (found) {
        clearTimeout(timer);
        resolve({ url: found[1], server, output: () => output });
      }
    };
    server.stdout.on("data", read);
    server.stderr.on("data", read);
    server.on("exit", (code) => reject(new Error(`panelhost serve ended (${code}):\n${output}`)));
  });
}

export function stopServer(server) {
  return new Promise((resolve) => {
    server.removeAllListeners("exit");
    server.on("exit", (code, signal) => resolve({ code, signal }));
    server.kill("SIGINT");
  });
}

export function launchBrowser() {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

// The page at the size of a laptop's browser window, every running gauge's layers arrived and drawn.
export async function openPanel(browser, url, viewport = { width: 1400, height: 900 }) {
  const page = await browser.newPage({ viewport });
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(url);
  await page.waitForFunction(() => {
    const live = window.panelhost;
    if (!live?.status()) return false;
    const described = live.panes().length > 0;
    return described && live.frames() > 0 && live.scenes.length > 0 && live.scenes.every((s) => !s || s.pictures);
  });
  page.errors = errors;
  return page;
}

// A gauge as the page draws it, alone at its placed size: a PNG data URL.
export async function pictureOf(page, gauge) {
  return page.evaluate((name) => window.panelhost.pictureOf(name), gauge);
}

// Waits until the gauge's picture differs from `before`; resolves with the new one. A gauge whose pictures are still
// on their way (null) has not changed yet.
export async function changedPicture(page, gauge, before, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const now = await pictureOf(page, gauge);
    if (now !== null && now !== before) return now;
    if (Date.now() > end) throw new Error(`${gauge}: the picture did not change within ${timeout} ms`);
    await page.waitForTimeout(50);
  }
}

// Clicks a gauge's own pixel wherever the page shows it.
export async function clickGauge(page, gauge, x, y) {
  const point = await page.evaluate(([name, gx, gy]) => window.panelhost.pointOf(name, gx, gy), [gauge, x, y]);
  await page.mouse.click(point.x, point.y);
}

export async function hoverGauge(page, gauge, x, y) {
  const point = await page.evaluate(([name, gx, gy]) => window.panelhost.pointOf(name, gx, gy), [gauge, x, y]);
  await page.mouse.move(point.x, point.y);
  return point;
}

// Screen pixels to one of the section's own where the page shows a gauge's window.
export async function sectionScale(page, gauge) {
  return page.evaluate((name) => {
    const live = window.panelhost;
    const placed = live.panel().gauges.find((g) => g.name === name);
    return live.panes()[placed.sheet].canvas.getBoundingClientRect().width / live.panel().sheets[placed.sheet].design[0];
  }, gauge);
}

// Presses at a gauge's own pixel and drags by (dx, dy) of its section's pixels, the keys held; the button
// stays down until the promise's caller lets go (page.mouse.up()).
export async function dragGauge(page, gauge, [x, y], [dx, dy], keys = []) {
  const scale = await sectionScale(page, gauge);
  const from = await page.evaluate(([name, gx, gy]) => window.panelhost.pointOf(name, gx, gy), [gauge, x, y]);
  for (const key of keys) await page.keyboard.down(key);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + dx * scale, from.y + dy * scale, { steps: 8 });
}

// Waits until the page shows the layout after `layout` and no box dragged ahead of it.
export async function laidOut(page, layout) {
  await page.waitForFunction((n) => window.panelhost.panel().layout > n && window.panelhost.editing().dragged === 0,
                             layout);
}
