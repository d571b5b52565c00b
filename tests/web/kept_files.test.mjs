// Files as an author keeps them, with the page open: a panel.cfg behind a link
// is saved into the file it leads to, and a panel.cfg swapped for a named pipe
// under serve --watch is said in the log while the panel goes on.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import {
  copyFileSync,
  lstatSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  renameSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import {
  changedPicture,
  clickGauge,
  env,
  laidOut,
  launchBrowser,
  openPanel,
  pictureOf,
  startServer,
  stopServer,
} from "./serve.mjs";

const text = (file) => readFileSync(file, "latin1");

describe("files as an author keeps them", () => {
  test("a panel.cfg behind a link is saved into the file it leads to, the link left a link", async () => {
    const folder = mkdtempSync(join(tmpdir(), "linked-panel-"));
    const shared = join(folder, "shared"), aircraft = join(folder, "aircraft");
    mkdirSync(shared);
    mkdirSync(join(aircraft, "gauges"), { recursive: true });
    for (const file of readdirSync(env("GAUGES")).filter((name) => name.endsWith(".gau")))
      copyFileSync(join(env("GAUGES"), file), join(aircraft, "gauges", file));
    copyFileSync(join(env("EDITING"), "panel.cfg"), join(shared, "panel.cfg"));
    const original = text(join(shared, "panel.cfg"));
    const link = join(aircraft, "panel.cfg");
    symlinkSync("../shared/panel.cfg", link);

    const served = await startServer(["--panel", link, "--edit"]);
    const browser = await launchBrowser();
    try {
      const page = await openPanel(browser, served.url);
      await page.click("#edit");
      await clickGauge(page, "vorn_boom_warning", 78, 56);
      const before = await page.evaluate(() => window.panelhost.panel().layout);
      await page.keyboard.press("ArrowRight");
      await laidOut(page, before);
      await page.click("#save");
      await page.waitForFunction(() => window.panelhost.editing().state.unsaved === false);

      assert.ok(lstatSync(link).isSymbolicLink(), "the link stays a link");
      assert.equal(text(join(shared, "panel.cfg")),
                   original.replace("vorn_boom_warning,490,20", "vorn_boom_warning,491,20"));
      assert.deepEqual(readdirSync(shared), ["panel.cfg"], "nothing else is left beside the file");
      assert.deepEqual(readdirSync(aircraft).sort(), ["gauges", "panel.cfg", "panel.cfg.bak"]);
      assert.equal(text(`${link}.bak`), original);
    } finally {
      await browser.close();
      await stopServer(served.server);
      rmSync(folder, { recursive: true, force: true });
    }
  });

  test("serve --watch with panel.cfg swapped for a named pipe says so, goes on, and stops at Ctrl-C", async () => {
    const folder = mkdtempSync(join(tmpdir(), "piped-panel-"));
    copyFileSync(join(env("GAUGES"), "qelt_bat_mstr.gau"), join(folder, "qelt_bat_mstr.gau"));
    const config = join(folder, "panel.cfg");
    writeFileSync(config, "[Window00]\nsize_mm=300,200\ngauge00=qelt_bat_mstr!qelt_bat_mstr, 10, 10\n");
    const served = await startServer(["--panel", config, "--watch"], { cwd: folder });
    const browser = await launchBrowser();
    let stopped = false;
    try {
      const page = await openPanel(browser, served.url);
      // Swapped in one step, so that the panel never sees panel.cfg missing.
      execFileSync("mkfifo", [`${config}.pipe`]);
      renameSync(`${config}.pipe`, config);
      await page.waitForFunction(() => document.getElementById("log").textContent.includes("it is a named pipe"),
                                 null, { timeout: 30000 });
      assert.match(await page.textContent("#log"),
                   /the panel configuration changed but cannot be read: .*panel\.cfg: cannot read: it is a named pipe/);

      // The panel goes on as it was: a click still moves the switch.
      const off = await pictureOf(page, "qelt_bat_mstr");
      await clickGauge(page, "qelt_bat_mstr", 40, 60);
      await changedPicture(page, "qelt_bat_mstr", off);
      assert.equal((await fetch(new URL("/api/panel", served.url))).status, 200);

      stopped = true;
      assert.equal((await stopServer(served.server)).code, 0);
    } finally {
      await browser.close();
      if (!stopped) await stopServer(served.server);
      rmSync(folder, { recursive: true, force: true });
    }
  });
});
