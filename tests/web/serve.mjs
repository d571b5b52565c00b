// Starting `panelhost serve` and a headless Debian Chromium for the browser
// tests and the benchmark. The environment names the program and the files:
//   PANELHOST   the program, with the emulator in front where one is needed
//   PANEL       the panel.cfg to serve, GAUGES its libraries, STATES the named states
//   BUNDLE      the folder to run in (it holds sound/click.wav)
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
export function startServer(extra = []) {
  const [program, ...words] = programWords();
  const server = spawn(program, [...words, "serve", "--port", "0", ...extra], {
    cwd: env("BUNDLE"),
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

// Every gauge picture in the page has arrived.
export async function openPanel(browser, url) {
  const page = await browser.newPage({ viewport: { width: 2000, height: 1500 } });
  await page.goto(url);
  await page.waitForFunction(() => {
    const images = [...document.querySelectorAll("#panel img")];
    return images.length > 0 && images.every((image) => image.src.startsWith("data:image/png") && image.complete);
  });
  return page;
}

export async function pictureOf(page, gauge) {
  return page.getAttribute(`img[data-gauge="${gauge}"]`, "src");
}

// Waits until the gauge's picture differs from `before`; resolves with the new one.
export async function changedPicture(page, gauge, before, timeout = 10000) {
  await page.waitForFunction(
    ([name, old]) => document.querySelector(`img[data-gauge="${name}"]`).src !== old,
    [gauge, before],
    { timeout },
  );
  return pictureOf(page, gauge);
}
