// The live panel in a real browser: Debian's Chromium, headless, driven by
// playwright-core, against `panelhost serve` on the sample panel.
import { after, before, beforeEach, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import http from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";

import {
  changedPicture,
  env,
  launchBrowser,
  openPanel,
  pictureOf,
  programWords,
  startServer,
  stopServer,
} from "./serve.mjs";

// The pixels of two PNG data URLs, compared in the page.
async function samePixels(page, first, second) {
  return page.evaluate(async ([a, b]) => {
    const pixels = async (url) => {
      const image = new Image();
      image.src = url;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      return { width: image.width, data: context.getImageData(0, 0, image.width, image.height).data };
    };
    const [x, y] = [await pixels(a), await pixels(b)];
    return x.width === y.width && x.data.length === y.data.length && x.data.every((v, i) => v === y.data[i]);
  }, [first, second]);
}

// `panelhost render` of one gauge, as a PNG data URL.
function rendered(gauge, ...sets) {
  const [program, ...words] = programWords();
  const file = join(mkdtempSync(join(tmpdir(), "render-")), "gauge.png");
  const args = [...words, "render", join(env("GAUGES"), `${gauge}.gau`), ...sets.flatMap((s) => ["--set", s]), "-o", file];
  execFileSync(program, args);
  return `data:image/png;base64,${readFileSync(file).toString("base64")}`;
}

function request(url, { method = "GET", headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const length = body !== undefined && !("Transfer-Encoding" in headers) ? { "Content-Length": Buffer.byteLength(body) } : {};
    const outgoing = http.request(url, { method, headers: { ...length, ...headers } }, (response) => {
      let text = "";
      response.on("data", (chunk) => (text += chunk));
      response.on("end", () => resolve({ status: response.statusCode, text }));
    });
    outgoing.on("error", reject);
    if (body !== undefined) outgoing.write(body);
    outgoing.end();
  });
}

function post(url, path, body) {
  return request(new URL(path, url), {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
}

describe("the sample panel, live", () => {
  let served, browser, page;

  before(async () => {
    served = await startServer(["--panel", env("PANEL"), "--gauges", env("GAUGES"), "--states", env("STATES")]);
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    if (served) {
      const { code } = await stopServer(served.server);
      assert.equal(code, 0, "Ctrl-C stops the server cleanly");
      assert.match(served.output(), /panelhost: stopped/);
    }
  });
  beforeEach(async () => {
    assert.equal((await post(served.url, "/api/control", { action: "reset" })).status, 200);
    await page?.close();
    page = await openPanel(browser, served.url);
  });

  test("a click on the battery master moves its lever as panelhost render draws it", async () => {
    const off = await pictureOf(page, "qelt_bat_mstr");
    assert.ok(await samePixels(page, off, rendered("qelt_bat_mstr")));
    await page.click('img[data-gauge="qelt_bat_mstr"]', { position: { x: 40, y: 60 } });
    const on = await changedPicture(page, "qelt_bat_mstr", off);
    assert.ok(await samePixels(page, on, rendered("qelt_bat_mstr", "battery=on")));
    await page.waitForFunction(() => document.getElementById("log").textContent.includes("battery.toggle"));
  });

  test("hovering a click area names the key event it sends", async () => {
    await page.hover('img[data-gauge="vorn_cowl_flap_switch"]', { position: { x: 40, y: 20 } });
    await page.waitForFunction(() => document.getElementById("hover").textContent.includes("cowlflaps.open"));
  });

  test("moving the airspeed slider moves the needle", async () => {
    const before = await pictureOf(page, "vorn_ASI");
    await page.fill('input[data-variable="airspeed"]', "250");
    const after = await changedPicture(page, "vorn_ASI", before);
    assert.ok(await samePixels(page, after, rendered("vorn_ASI", "airspeed=250")));
  });

  test("the cowl flap switch opens the cowl flaps over time", async () => {
    await page.click('img[data-gauge="qelt_bat_mstr"]', { position: { x: 40, y: 60 } });
    const shut = await pictureOf(page, "vorn_cowl_flap_pos");
    await page.click('img[data-gauge="vorn_cowl_flap_switch"]', { position: { x: 40, y: 20 } });
    const opening = await changedPicture(page, "vorn_cowl_flap_pos", shut);
    const further = await changedPicture(page, "vorn_cowl_flap_pos", opening);
    assert.notEqual(further, shut);
  });

  test("a bad request gets a 4xx JSON error and the page goes on working", async () => {
    const cases = [
      [{ method: "POST", headers: { "Content-Type": "application/json" }, body: "nope" }, "/api/click", 400],
      [{ method: "POST", headers: { "Content-Type": "application/json" }, body: '{"x": 1}' }, "/api/click", 400],
      [{ method: "POST", headers: { "Content-Type": "application/json" }, body: '{"x": 99999, "y": 0}' }, "/api/click", 400],
      [{ method: "POST", headers: { "Content-Type": "text/plain" }, body: '{"x": 1, "y": 1}' }, "/api/click", 415],
      [{ method: "POST", headers: { "Content-Type": "application/json" }, body: '{"variable": "nothing", "value": "1"}' }, "/api/set", 400],
      [{ method: "POST", headers: { "Content-Type": "application/json" }, body: '{"action": "explode"}' }, "/api/control", 400],
      [{ method: "POST", headers: { "Content-Type": "application/json" }, body: "x".repeat(10000) }, "/api/click", 413],
      [{ method: "POST", headers: { "Content-Type": "application/json", "Transfer-Encoding": "chunked" }, body: "{}" }, "/api/click", [400, 411]],
      [{ headers: { Host: "attacker.example:80" } }, "/api/panel", 403],
      [{ method: "POST", headers: { "Content-Type": "application/json", Origin: "http://attacker.example" }, body: '{"x": 1, "y": 1}' }, "/api/click", 403],
      [{}, "/../../etc/passwd", 404],
      [{}, "/style.css/../../panel.cfg", 404],
    ];
    for (const [options, path, status] of cases) {
      const answer = await request(new URL(path, served.url), options);
      assert.ok([status].flat().includes(answer.status), `${path}: ${answer.status} ${answer.text}`);
      assert.ok(JSON.parse(answer.text).error, answer.text);
    }
    const off = await pictureOf(page, "qelt_bat_mstr");
    await page.click('img[data-gauge="qelt_bat_mstr"]', { position: { x: 40, y: 60 } });
    await changedPicture(page, "qelt_bat_mstr", off);
  });

  test("a steady panel sends no pictures", async () => {
    await post(served.url, "/api/control", { action: "play" });
    const received = await new Promise((resolve) => {
      let text = "";
      const events = http.get(new URL("/api/events", served.url), (response) => {
        response.on("data", (chunk) => (text += chunk));
      });
      // The first messages show everything as it is; after them, two seconds of a running panel.
      setTimeout(() => {
        const snapshot = text.length;
        setTimeout(() => {
          events.destroy();
          resolve({ snapshot, later: text.slice(snapshot) });
        }, 2000);
      }, 1500);
    });
    assert.ok(received.snapshot > 0);
    assert.doesNotMatch(received.later, /"pictures"/);
  });
});

describe("a panel with a faulting gauge, live", () => {
  test("the faulting gauge is shown stopped and the rest goes on", async () => {
    const folder = mkdtempSync(join(tmpdir(), "faulting-panel-"));
    copyFileSync(join(env("GAUGES"), "qelt_bat_mstr.gau"), join(folder, "qelt_bat_mstr.gau"));
    copyFileSync(join(env("FIXTURES"), "broken_null_read.gau"), join(folder, "broken_null_read.gau"));
    writeFileSync(
      join(folder, "panel.cfg"),
      "[Window00]\ngauge00=qelt_bat_mstr!qelt_bat_mstr, 0, 0\ngauge01=broken_null_read!broken_null_read, 100, 0\n",
    );
    const served = await startServer(["--panel", join(folder, "panel.cfg"), "--gauges", folder]);
    const browser = await launchBrowser();
    try {
      const page = await openPanel(browser, served.url);
      await page.waitForSelector('img[data-gauge="broken_null_read"].stopped');
      const title = await page.getAttribute('img[data-gauge="broken_null_read"]', "title");
      assert.match(title, /icon update callback at image\+0x[0-9a-f]+ faulted \(SIGSEGV reading 0x00000000/);
      const off = await pictureOf(page, "qelt_bat_mstr");
      await page.click('img[data-gauge="qelt_bat_mstr"]', { position: { x: 40, y: 60 } });
      await changedPicture(page, "qelt_bat_mstr", off);
    } finally {
      await browser.close();
      await stopServer(served.server);
      rmSync(folder, { recursive: true, force: true });
    }
  });
});
