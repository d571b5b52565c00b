// The live panel in a real browser: Debian's Chromium, headless, driven by
// playwright-core, against `panelhost serve`. The page composes the panel from
// what each gauge shows; `panelhost render` stays the reference picture.
import { after, before, beforeEach, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import http from "node:http";
import net from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

import {
  changedPicture,
  clickGauge,
  dragGauge,
  env,
  hoverGauge,
  laidOut,
  launchBrowser,
  openPanel,
  pictureOf,
  programWords,
  startServer,
  stopServer,
} from "./serve.mjs";

// How the page's drawing may differ from panelhost render's. Both draw bitmaps at
// whole pixels the same; a needle turned by an angle is filtered bilinearly by
// both, but the browser samples at other sub-pixel positions and weights, so the
// edges of turned needles (a pixel or two wide, a few hundred pixels a gauge) may
// differ, by up to about half the contrast of needle against face. Nothing else
// may: no more than 1.5 % of a gauge's pixels may differ by more than 16 levels,
// and no pixel by more than 160.
const kTolerance = { level: 16, share: 0.015, most: 160 };

// The pixels of two PNG data URLs compared in the page; with a crop of the second where given.
async function difference(page, first, second, crop = null) {
  return page.evaluate(
    async ([a, b, box]) => {
      const pixels = async (url, part) => {
        const image = new Image();
        image.src = url;
        await image.decode();
        const [x, y, w, h] = part ?? [0, 0, image.width, image.height];
        const canvas = document.createElement("canvas");
        canvas.width = w;
        canvas.height = h;
        const context = canvas.getContext("2d");
        context.drawImage(image, x, y, w, h, 0, 0, w, h);
        return { width: w, height: h, data: context.getImageData(0, 0, w, h).data };
      };
      const [x, y] = [await pixels(a, null), await pixels(b, box)];
      if (x.width !== y.width || x.height !== y.height)
        return { sameSize: false, sizes: [x.width, x.height, y.width, y.height] };
      let differing = 0;
      let most = 0;
      for (let i = 0; i < x.data.length; i += 4) {
        const d = Math.max(...[0, 1, 2].map((c) => Math.abs(x.data[i + c] - y.data[i + c])));
        most = Math.max(most, d);
        if (d > 16) ++differing;
      }
      return { sameSize: true, share: differing / (x.width * x.height), most, differing };
    },
    [first, second, crop],
  );
}

function assertAlike(found, what) {
  assert.ok(found.sameSize, `${what}: sizes ${found.sizes}`);
  assert.ok(found.share <= kTolerance.share && found.most <= kTolerance.most, `${what}: ${JSON.stringify(found)}`);
}

// `panelhost render`, as a PNG data URL.
function rendered(...args) {
  const [program, ...words] = programWords();
  const file = join(mkdtempSync(join(tmpdir(), "render-")), "picture.png");
  execFileSync(program, [...words, "render", ...args, "-o", file]);
  return `data:image/png;base64,${readFileSync(file).toString("base64")}`;
}

function renderedGauge(gauge, ...sets) {
  return rendered(join(env("GAUGES"), `${gauge}.gau`), ...sets.flatMap((s) => ["--set", s]));
}

function request(url, { method = "GET", headers = {}, body, raw } = {}) {
  if (raw !== undefined) return rawRequest(url, raw);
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

// A request written byte for byte, for what Node's own client would not send; the answer read to its length.
function rawRequest(url, bytes) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(Number(url.port), url.hostname, () => socket.write(bytes));
    let text = "";
    socket.on("data", (chunk) => {
      text += chunk;
      const head = text.indexOf("\r\n\r\n");
      const length = Number(text.match(/Content-Length: (\d+)/i)?.[1]);
      if (head < 0 || text.length < head + 4 + length) return;
      socket.destroy();
      resolve({ status: Number(text.match(/^HTTP\/1\.1 (\d+)/)?.[1]), text: text.slice(head + 4) });
    });
    socket.on("error", reject);
  });
}

function post(url, path, body) {
  return request(new URL(path, url), {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
}

async function status(page) {
  return page.evaluate(() => window.panelhost.status());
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
    assert.equal((await post(served.url, "/api/control", { action: "play" })).status, 200);
    await page?.close();
    page = await openPanel(browser, served.url);
  });

  test("a click on the battery master moves its lever as panelhost render draws it", async () => {
    const off = await pictureOf(page, "qelt_bat_mstr");
    assertAlike(await difference(page, off, renderedGauge("qelt_bat_mstr")), "off");
    await clickGauge(page, "qelt_bat_mstr", 40, 60);
    const on = await changedPicture(page, "qelt_bat_mstr", off);
    assertAlike(await difference(page, on, renderedGauge("qelt_bat_mstr", "battery=on")), "on");
  });

  test("every gauge is drawn as panelhost render draws it, in each named state", async () => {
    await post(served.url, "/api/control", { action: "pause" });
    const described = JSON.parse((await request(new URL("/api/panel", served.url))).text);
    for (const state of ["cold-and-dark", "cruise", "approach"]) {
      const reference = rendered("--panel", env("PANEL"), "--gauges", env("GAUGES"), "--scenario",
                                 join(env("STATES"), `${state}.json`));
      const tick = (await status(page))?.tick;
      assert.equal((await post(served.url, "/api/state", { name: state })).status, 200);
      await page.waitForFunction((before) => window.panelhost.status().tick !== before || before === 0, tick);
      await page.waitForTimeout(500);  // the last moves arrived and drawn
      for (const gauge of described.gauges) {
        const picture = await pictureOf(page, gauge.name);
        assertAlike(await difference(page, picture, reference, gauge.box), `${state}: ${gauge.name}`);
      }
    }
  });

  test("the whole panel and the variables fit a 1400 x 900 window", async () => {
    const boxes = await page.evaluate(() => {
      const rect = (element) => element.getBoundingClientRect().toJSON();
      return {
        panes: window.panelhost.panes().map((pane) => rect(pane.canvas)),
        variables: rect(document.getElementById("variables")),
        log: rect(document.getElementById("log")),
        width: window.innerWidth,
        height: window.innerHeight,
      };
    });
    for (const box of [...boxes.panes, boxes.variables, boxes.log]) {
      assert.ok(box.left >= 0 && box.top >= 0, JSON.stringify(box));
      assert.ok(box.right <= boxes.width && box.bottom <= boxes.height, JSON.stringify(box));
    }
    assert.ok(boxes.panes[0].right <= boxes.variables.left, "the panel beside the variables, not under them");
  });

  test("the hover label names the key event and follows the pointer", async () => {
    const at = await hoverGauge(page, "vorn_cowl_flap_switch", 40, 20);
    await page.waitForFunction(() => document.getElementById("hover").textContent.includes("cowlflaps.open"));
    const label = await page.evaluate(() => document.getElementById("hover").getBoundingClientRect().toJSON());
    assert.ok(Math.abs(label.left - at.x) < 40 && Math.abs(label.top - at.y) < 40, JSON.stringify({ label, at }));
    const later = await hoverGauge(page, "qelt_bat_mstr", 40, 60);
    await page.waitForFunction(() => document.getElementById("hover").textContent.includes("battery.toggle"));
    const moved = await page.evaluate(() => document.getElementById("hover").getBoundingClientRect().toJSON());
    assert.ok(Math.abs(moved.left - later.x) < 40 && Math.abs(moved.top - later.y) < 40);
  });

  test("moving the airspeed slider moves the needle as panelhost render draws it", async () => {
    const before = await pictureOf(page, "vorn_ASI");
    await page.fill('input[data-variable="airspeed"]', "250");
    await changedPicture(page, "vorn_ASI", before);
    await page.waitForTimeout(300);  // the needle arrived where it goes
    assertAlike(await difference(page, await pictureOf(page, "vorn_ASI"), renderedGauge("vorn_ASI", "airspeed=250")),
                "250 kt");
  });

  test("the cowl flap switch opens the cowl flaps over time", async () => {
    await clickGauge(page, "qelt_bat_mstr", 40, 60);
    const shut = await pictureOf(page, "vorn_cowl_flap_pos");
    await clickGauge(page, "vorn_cowl_flap_switch", 40, 20);
    const opening = await changedPicture(page, "vorn_cowl_flap_pos", shut);
    const further = await changedPicture(page, "vorn_cowl_flap_pos", opening);
    assert.notEqual(further, shut);
  });

  test("the log reads newest first, each click with what followed in the catalogue's words", async () => {
    await clickGauge(page, "qelt_bat_mstr", 40, 60);
    await page.waitForFunction(() => document.querySelector("#log li")?.textContent.includes("battery.toggle"));
    await clickGauge(page, "qelt_avi_mstr", 40, 60);
    await page.waitForFunction(() => document.querySelector("#log li")?.textContent.includes("avionics.toggle"));
    const entries = await page.$$eval("#log li", (items) => items.map((item) => item.innerText));
    assert.match(entries[0], /^click on qelt_avi_mstr: avionics\.toggle\navionics: off → on/);
    assert.match(entries[1], /^click on qelt_bat_mstr: battery\.toggle\nbattery: off → on/);
    for (const entry of entries) assert.doesNotMatch(entry, /handler returned|cursor \d/);
  });

  test("the status moves at least once a second while the panel runs", async () => {
    const seen = await page.evaluate(async () => {
      const ticks = [];
      for (let i = 0; i < 5; ++i) {
        ticks.push(document.getElementById("status").textContent);
        await new Promise((resolve) => setTimeout(resolve, 1100));
      }
      return ticks;
    });
    assert.equal(new Set(seen).size, seen.length, seen.join(" | "));
  });

  test("keys pause, step and reset the panel", async () => {
    await page.keyboard.press("p");
    await page.waitForFunction(() => window.panelhost.status().playing === false);
    const paused = (await status(page)).tick;
    await page.keyboard.press("s");
    await page.waitForFunction((tick) => window.panelhost.status().tick === tick + 1, paused);
    await clickGauge(page, "qelt_bat_mstr", 40, 60);
    await page.waitForFunction(() => document.querySelector('input[data-variable="battery"]')?.checked);
    await page.keyboard.press("r");
    await page.waitForFunction(() => !document.querySelector('input[data-variable="battery"]').checked);
    // The focused slider takes the arrow keys.
    await page.focus('input[data-variable="rpm1"]');
    const before = await page.inputValue('input[data-variable="rpm1"]');
    await page.keyboard.press("ArrowRight");
    assert.notEqual(await page.inputValue('input[data-variable="rpm1"]'), before);
  });

  test("a steady panel sends nothing but its status", async () => {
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
    assert.doesNotMatch(received.later, /"scenes"|"moves"|"variables"/);
    assert.match(received.later, /"type":"status"/);
  });

  test("a bad request gets a 4xx JSON error and the page goes on working", async () => {
    const url = new URL(served.url);
    const host = `Host: ${url.host}\r\n`;
    const json = (body) => `Content-Type: application/json\r\nContent-Length: ${body.length}\r\n\r\n${body}`;
    const cases = [
      [{ method: "POST", headers: { "Content-Type": "application/json" }, body: "nope" }, "/api/click", 400],
      [{ method: "POST", headers: { "Content-Type": "application/json" }, body: '{"x": 1}' }, "/api/click", 400],
      [{ method: "POST", headers: { "Content-Type": "application/json" }, body: '{"x": 99999, "y": 0}' }, "/api/click", 400],
      [{ method: "POST", headers: { "Content-Type": "application/json" }, body: '{"x": 18446744073709551615, "y": 5}' },
       "/api/click", 400],
      [{ method: "POST", headers: { "Content-Type": "text/plain" }, body: '{"x": 1, "y": 1}' }, "/api/click", 415],
      [{ method: "POST", headers: { "Content-Type": "application/jsonfoo" }, body: '{"x": 1, "y": 1}' }, "/api/click", 415],
      [{ method: "POST", headers: { "Content-Type": "application/json" }, body: '{"variable": "nothing", "value": "1"}' },
       "/api/set", 400],
      [{ method: "POST", headers: { "Content-Type": "application/json" }, body: '{"action": "explode"}' }, "/api/control", 400],
      [{ method: "POST", headers: { "Content-Type": "application/json" }, body: "x".repeat(10000) }, "/api/click", 413],
      [{ method: "POST", headers: { "Content-Type": "application/json", "Transfer-Encoding": "chunked" }, body: "{}" },
       "/api/click", [400, 411]],
      [{ raw: `POST /api/click HTTP/1.1\r\n${host}Transfer-Encoding: chunked\r\n${json('{"x":1,"y":1}')}` }, "", 400],
      [{ raw: `GET /api/panel HTTP/1.1\r\n${host}Host: attacker.example\r\n\r\n` }, "", 400],
      [{ raw: `GET /api/panel HTTP/1.1\r\nHost: ${url.host}\0junk\r\n\r\n` }, "", 400],
      [{ headers: { Host: "attacker.example:80" } }, "/api/panel", 403],
      [{ method: "POST", headers: { "Content-Type": "application/json", Origin: "http://attacker.example" }, body: '{"x": 1, "y": 1}' },
       "/api/click", 403],
      [{}, "/api/bitmap?library=99&id=1", 404],
      [{}, "/../../etc/passwd", 404],
      [{}, "/style.css/../../panel.cfg", 404],
    ];
    for (const [options, path, expected] of cases) {
      const answer = await request(new URL(path, served.url), options);
      assert.ok([expected].flat().includes(answer.status), `${path} ${JSON.stringify(options)}: ${answer.status} ${answer.text}`);
      assert.ok(JSON.parse(answer.text).error, answer.text);
    }
    const off = await pictureOf(page, "qelt_bat_mstr");
    await clickGauge(page, "qelt_bat_mstr", 40, 60);
    await changedPicture(page, "qelt_bat_mstr", off);
  });

  test("more event streams and slow clients than there are workers do not lock the page out", async () => {
    const url = new URL(served.url);
    const sockets = [];
    try {
      // Streams that stay open, more than the server takes: the rest are refused (or, queued behind the others for
      // longer than a request may wait, cut).
      const statuses = await Promise.all(Array.from({ length: 12 }, () => new Promise((resolve) => {
        const socket = net.connect(Number(url.port), url.hostname, () =>
          socket.write(`GET /api/events HTTP/1.1\r\nHost: ${url.host}\r\n\r\n`));
        sockets.push(socket);
        socket.once("data", (chunk) => resolve(Number(String(chunk).match(/^HTTP\/1\.1 (\d+)/)?.[1])));
        socket.once("close", () => resolve("cut"));
        socket.once("error", () => resolve("cut"));
      })));
      assert.ok(statuses.includes(200) && !statuses.every((status) => status === 200), statuses.join(" "));
      // Clients that send a header line every few seconds, and never finish.
      for (let i = 0; i < 20; ++i) {
        const socket = net.connect(Number(url.port), url.hostname, () => socket.write("GET /api/panel HTTP/1.1\r\n"));
        const drip = setInterval(() => socket.writable && socket.write(`X-Slow-${i}: 1\r\n`), 2000);
        socket.on("close", () => clearInterval(drip));
        socket.on("error", () => clearInterval(drip));
        sockets.push(socket);
      }
      await new Promise((resolve) => setTimeout(resolve, 1000));
      const started = Date.now();
      const answer = await request(new URL("/api/panel", served.url));
      assert.equal(answer.status, 200);
      assert.ok(Date.now() - started < 10000, `answered after ${Date.now() - started} ms`);
    } finally {
      for (const socket of sockets) socket.destroy();
    }
  });

  test("without --edit the page offers no editing and the server refuses every edit", async () => {
    assert.equal(await page.locator("#edit").count(), 0);
    assert.ok(await page.locator("#layout").isHidden());
    for (const path of ["/api/layout", "/api/libraries", "/api/library-face?index=0"])
      assert.equal((await request(new URL(path, served.url))).status, 403, path);
    for (const [path, body] of [["/api/edit", { action: "move", gauge: 0, box: [1, 1, 10, 10] }], ["/api/save", {}],
                                ["/api/reload", {}]]) {
      const answer = await post(served.url, path, body);
      assert.equal(answer.status, 403, path);
      assert.match(JSON.parse(answer.text).error, /--edit/);
    }
  });

  test("the page asks for nothing it cannot have", async () => {
    assert.deepEqual(page.errors, []);
  });
});

describe("an author's aircraft, live", () => {
  test("each window is a pane under its title, which can be hidden and shown, the texture beside", async () => {
    const folder = mkdtempSync(join(tmpdir(), "aircraft-"));
    const panel = join(folder, "panel");
    mkdirSync(join(panel, "gauges"), { recursive: true });
    for (const name of ["panel.cfg", "Panel_BG.bmp"]) copyFileSync(join(env("AIRCRAFT"), name), join(panel, name));
    for (const [gauge, as] of [["vorn_ASI", "vorn_ASI.gau"], ["vorn_RPM_1", "vorn_RPM_1.gau"], ["oskxpnd", "oskxpnd.gau"],
                               ["qelt_bat_mstr", "qelt_bat_mstr.dll"], ["vorn_MP_1", "gauges/vorn_MP_1.gau"]])
      copyFileSync(join(env("GAUGES"), `${gauge}.gau`), join(panel, as));
    const served = await startServer(["--panel", panel]);
    const browser = await launchBrowser();
    try {
      const page = await openPanel(browser, served.url);
      const panes = () => page.$$eval(".pane", (figures) => figures.map((figure) => ({
        title: figure.querySelector("figcaption")?.textContent, hidden: figure.hidden,
        box: figure.getBoundingClientRect().toJSON() })));
      const shown = await panes();
      assert.deepEqual(shown.map((pane) => [pane.title, pane.hidden]),
                       [["Main Panel", false], ["Radio Stack", true], ["$VC_Gauges", false]]);
      assert.ok(shown[2].box.left > shown[0].box.right, "the texture beside the windows");
      await page.click("#windows summary");
      await page.check('#window-list input[data-section="WINDOW01"]');
      assert.equal((await panes())[1].hidden, false);
      // A click on the battery master, a .dll in the radio stack's pane, named as the configuration names it.
      const off = await pictureOf(page, "QELT_Bat_Mstr");
      await clickGauge(page, "QELT_Bat_Mstr", 40, 60);
      await changedPicture(page, "QELT_Bat_Mstr", off);
      await page.uncheck('#window-list input[data-section="WINDOW01"]');
      assert.equal((await panes())[1].hidden, true);
    } finally {
      await browser.close();
      await stopServer(served.server);
      rmSync(folder, { recursive: true, force: true });
    }
  });
});

describe("an author's panel.cfg edited in the page", () => {
  let folder, config, original, served, browser, page;
  const named = (name) => page.evaluate((n) => window.panelhost.panel().gauges.find((g) => g.name === n), name);
  const layout = () => page.evaluate(() => window.panelhost.panel().layout);
  const lines = () => page.evaluate(() => window.panelhost.editing().state.lines);
  const text = (file) => readFileSync(file, "latin1");

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "editing-"));
    mkdirSync(join(folder, "gauges"));
    for (const file of readdirSync(env("GAUGES")).filter((name) => name.endsWith(".gau")))
      copyFileSync(join(env("GAUGES"), file), join(folder, "gauges", file));
    config = join(folder, "panel.cfg");
    copyFileSync(join(env("EDITING"), "panel.cfg"), config);
    original = text(config);
    served = await startServer(["--panel", config, "--edit"]);
    browser = await launchBrowser();
    page = await openPanel(browser, served.url);
    await page.click("#edit");
    await page.waitForSelector('#libraries button[data-library="qelt_bcn_lgt"]');
  });
  after(async () => {
    await browser?.close();
    if (served) assert.equal((await stopServer(served.server)).code, 0);
    rmSync(folder, { recursive: true, force: true });
  });

  test("gauges dragged, resized from the corner, snapped and nudged are saved as their lines alone, as drawn", async () => {
    // Dragged down, the manifold pressure dial's top snaps to the boom warning's bottom (132), a guide shown.
    let before = await layout();
    await dragGauge(page, "vorn_MP_1", [128, 128], [0, 125]);
    const dragged = await page.evaluate(() => ({ shown: window.panelhost.placed("vorn_MP_1"),
                                                 guides: window.panelhost.editing().guides }));
    assert.deepEqual(dragged.shown, [170, 132, 150, 150], "drawn where it is dragged");
    assert.ok(dragged.guides.y.includes(132), JSON.stringify(dragged.guides));
    assert.deepEqual((await named("vorn_MP_1")).placed, [170, 10, 150, 150], "the panel keeps it until it is dropped");
    await page.mouse.up();
    await laidOut(page, before);
    assert.deepEqual((await named("vorn_MP_1")).placed, [170, 132, 150, 150]);

    // Resized from the corner: the face's proportions kept; with Shift as dragged.
    before = await layout();
    await clickGauge(page, "vorn_RPM_1", 128, 128);
    await dragGauge(page, "vorn_RPM_1", [255, 255], [-30, -20]);
    await page.mouse.up();
    await laidOut(page, before);
    const [, , rpmWidth, rpmHeight] = (await named("vorn_RPM_1")).placed;
    assert.ok(rpmWidth === rpmHeight && Math.abs(rpmWidth - 130) <= 1, `${rpmWidth} x ${rpmHeight}`);
    before = await layout();
    await clickGauge(page, "vorn_ASI", 128, 128);
    await dragGauge(page, "vorn_ASI", [255, 255], [-20, -40], ["Shift"]);
    await page.mouse.up();
    await page.keyboard.up("Shift");
    await laidOut(page, before);
    const [, , asiWidth, asiHeight] = (await named("vorn_ASI")).placed;
    assert.ok(Math.abs(asiWidth - 130) <= 1 && Math.abs(asiHeight - 110) <= 1, `${asiWidth} x ${asiHeight}`);

    // Nudged a pixel right, ten down.
    await clickGauge(page, "vorn_boom_warning", 78, 56);
    before = await layout();
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("Shift+ArrowDown");
    await laidOut(page, before + 1);
    assert.deepEqual((await named("vorn_boom_warning")).placed, [491, 30, 156, 112]);

    await page.click("#save");
    await page.waitForFunction(() => window.panelhost.editing().state.unsaved === false);
    assert.equal(text(config), original
      .replace("10,  10, 150, 150    // engine 1", `10,  10, ${rpmWidth}, ${rpmHeight}    // engine 1`)
      .replace("vorn_MP_1 ,170,10,150 ", "vorn_MP_1 ,170,132,150 ")
      .replace("vorn_ASI, 330 , 10, 150, 150,", `vorn_ASI, 330 , 10, ${asiWidth}, ${asiHeight},`)
      .replace("vorn_boom_warning,490,20", "vorn_boom_warning,491,30"));
    assert.equal(text(`${config}.bak`), original);

    // panelhost render of the saved file draws each gauge as the page does.
    const reference = rendered("--panel", config);
    for (const name of ["vorn_RPM_1", "vorn_MP_1", "vorn_ASI", "vorn_boom_warning"])
      assertAlike(await difference(page, await pictureOf(page, name), reference, (await named(name)).box), name);
  });

  test("a gauge added from the libraries and one removed renumber their section; undo and redo; variables stay",
       async () => {
    const saved = text(config);
    assert.equal((await post(served.url, "/api/set", { variable: "rpm1", value: "1500" })).status, 200);
    let before = await layout();
    await page.selectOption("#add-to", { label: "Engine Panel" });
    await page.click('#libraries button[data-library="qelt_bcn_lgt"]');
    await laidOut(page, before);
    const added = "gauge04=qelt_bcn_lgt!qelt_bcn_lgt, 296, 84, 68, 132";
    assert.equal((await lines())[4], added);
    assert.equal(await page.evaluate(() => window.panelhost.editing().selected), 4, "the new gauge is selected");
    await changedPicture(page, "qelt_bcn_lgt", null);

    before = await layout();
    await clickGauge(page, "vorn_MP_1", 128, 128);
    await page.keyboard.press("Delete");
    await laidOut(page, before);
    assert.equal(await named("vorn_MP_1"), undefined);
    assert.deepEqual((await lines()).slice(0, 4).map((line) => line.slice(0, 16)),
                     ["gauge00=vorn_RPM", "Gauge01=vorn_ASI", "gauge02=vorn_boo", "gauge03=qelt_bcn"]);
    const variables = JSON.parse((await request(new URL("/api/panel", served.url))).text).variables;
    assert.equal(variables.find((v) => v.name === "rpm1").shown, "1500 rpm", "the variables stay");

    before = await layout();
    await page.keyboard.press("Control+z");
    await page.keyboard.press("Control+z");
    await laidOut(page, before + 1);
    assert.deepEqual(await lines(), saved.split("\n").filter((line) => /^\s*gauge\d/i.test(line)));
    before = await layout();
    await page.click("#redo");
    await laidOut(page, before);
    assert.equal((await lines())[4], added);

    await page.click("#save");
    await page.waitForFunction(() => window.panelhost.editing().state.unsaved === false);
    assert.equal(text(config), saved.replace("vorn_boom_warning,491,30\n", `vorn_boom_warning,491,30\n${added}\n`));
    assert.equal(text(`${config}.bak`), original, "the file as it was before the first save");
  });

  test("a file changed on disk is not written over: the page says so and reads it afresh", async () => {
    writeFileSync(config, `${text(config)}// changed by hand\n`, "latin1");
    const onDisk = text(config);
    await clickGauge(page, "vorn_boom_warning", 78, 56);
    let before = await layout();
    await page.keyboard.press("ArrowLeft");
    await laidOut(page, before);
    await page.click("#save");
    await page.waitForSelector("#changed-on-disk:not([hidden])");
    assert.match(await page.textContent("#changed-on-disk"), /changed on disk/);
    assert.equal(text(config), onDisk);

    before = await layout();
    await page.click("#reload");
    await laidOut(page, before);
    assert.ok(await page.locator("#changed-on-disk").isHidden());
    assert.deepEqual((await named("vorn_boom_warning")).placed, [491, 30, 156, 112]);
    assert.equal(await page.evaluate(() => window.panelhost.editing().state.unsaved), false);

    // Edits from another page, or out of range, change nothing.
    const url = new URL(served.url);
    const cases = [
      [{ Origin: "http://attacker.example" }, "/api/save", {}, 403],
      [{ Origin: "http://attacker.example" }, "/api/edit", { action: "remove", gauge: 0 }, 403],
      [{ Host: "attacker.example" }, "/api/save", {}, 403],
      [{}, "/api/edit", { action: "move", gauge: 0, box: [1, 2, 3] }, 400],
      [{}, "/api/edit", { action: "move", gauge: 99, box: [1, 2, 3, 4] }, 400],
      [{}, "/api/edit", { action: "move", gauge: 0, box: [20000, 2, 3, 4] }, 400],
      [{}, "/api/edit", { action: "move", gauge: 0, box: [1, 2, 0, 4] }, 400],
      [{}, "/api/edit", { action: "add", section: 0, library: 999, at: [0, 0] }, 400],
      [{}, "/api/edit", { action: "add", section: 9, library: 0, at: [0, 0] }, 400],
      [{}, "/api/edit", { action: "rename" }, 400],
      [{}, "/api/edit", { action: "redo" }, 400],
    ];
    for (const [headers, path, body, expected] of cases) {
      const answer = await request(new URL(path, url), {
        method: "POST", headers: { "Content-Type": "application/json", ...headers }, body: JSON.stringify(body) });
      assert.equal(answer.status, expected, `${path} ${JSON.stringify({ headers, body })}: ${answer.text}`);
    }
    assert.equal(text(config), onDisk);
    assert.deepEqual(page.errors, []);
  });
});

describe("a panel with gauges that fault or attack their host, live", () => {
  test("each is shown stopped by name, the rest goes on, and Ctrl-C stops the server", async () => {
    const folder = mkdtempSync(join(tmpdir(), "hostile-panel-"));
    const fixtures = ["broken_null_read", "broken_rewrites_tree", "hostile_exits", "hostile_blocks_signals",
                      "hostile_writes_file"];
    copyFileSync(join(env("GAUGES"), "qelt_bat_mstr.gau"), join(folder, "qelt_bat_mstr.gau"));
    for (const name of fixtures) copyFileSync(join(env("FIXTURES"), `${name}.gau`), join(folder, `${name}.gau`));
    writeFileSync(join(folder, "panel.cfg"), "[Window00]\ngauge00=qelt_bat_mstr!qelt_bat_mstr, 0, 0\n" +
      fixtures.map((name, i) => `gauge0${i + 1}=${name}!${name}, ${100 * (i + 1)}, 0\n`).join(""));
    rmSync("/tmp/panelhost-hostile-was-here", { force: true });
    const served = await startServer(["--panel", join(folder, "panel.cfg"), "--watchdog", "0.5"]);
    const browser = await launchBrowser();
    try {
      const page = await openPanel(browser, served.url);
      await page.waitForFunction((count) => window.panelhost.status().problems.length === count, fixtures.length,
                                 { timeout: 30000 });
      const problems = (await status(page)).problems.map(({ problem }) => problem).join("\n");
      for (const name of fixtures) assert.match(problems, new RegExp(`${name}\\.gau: `), problems);
      assert.match(problems, /icon update callback at image\+0x[0-9a-f]+ faulted \(SIGSEGV reading 0x00000000/);
      assert.match(problems, /hostile_exits\.gau: gauge callback \(code 6\) at image\+0x[0-9a-f]+: the runner process exited/);
      await hoverGauge(page, "hostile_exits", 40, 60);
      await page.waitForFunction(() => document.getElementById("hover").textContent.includes("stopped:"));
      const off = await pictureOf(page, "qelt_bat_mstr");
      await clickGauge(page, "qelt_bat_mstr", 40, 60);
      await changedPicture(page, "qelt_bat_mstr", off);
      assert.throws(() => readFileSync("/tmp/panelhost-hostile-was-here"), "no file written outside the sandbox");
      assert.throws(() => readFileSync(join(env("BUNDLE"), "hostile-was-here")));
    } finally {
      await browser.close();
      const { code } = await stopServer(served.server);
      assert.equal(code, 0, "Ctrl-C stops the server");
      rmSync(folder, { recursive: true, force: true });
    }
  });
});

describe("a panel without the click sound", () => {
  test("the page does not ask for a sound that is not there", async () => {
    const folder = mkdtempSync(join(tmpdir(), "soundless-"));
    copyFileSync(join(env("GAUGES"), "PropOSKdeice.gau"), join(folder, "PropOSKdeice.gau"));
    writeFileSync(join(folder, "panel.cfg"), "[Window00]\ngauge00=PropOSKdeice!PropOSKdeice, 0, 0\n");
    const served = await startServer(["--panel", join(folder, "panel.cfg")], { cwd: folder });
    const browser = await launchBrowser();
    try {
      const page = await browser.newPage();
      const asked = [];
      page.on("request", (sent) => asked.push(new URL(sent.url()).pathname));
      await page.goto(served.url);
      await page.waitForFunction(() => window.panelhost?.frames() > 0);
      await page.waitForTimeout(500);
      assert.ok(!asked.includes("/sound/click.wav"), asked.join(" "));
    } finally {
      await browser.close();
      await stopServer(served.server);
      rmSync(folder, { recursive: true, force: true });
    }
  });
});

describe("serve --watch", () => {
  test("a description saved again is built and shown without a reload, a broken one said in the log", async () => {
    const folder = mkdtempSync(join(tmpdir(), "watched-"));
    const source = join(env("KIT_DESCRIBED"), "oil_temp");
    for (const name of ["oil_temp.toml", "plate.png", "needle.png"]) copyFileSync(join(source, name), join(folder, name));
    const served = await startServer([join(folder, "oil_temp.toml"), "--watch"], { cwd: folder });
    const browser = await launchBrowser();
    try {
      const page = await openPanel(browser, served.url);
      const before = await pictureOf(page, "oil_temp");
      // The needle drawn red instead, saved over the old picture.
      const red = await page.evaluate(async (url) => {
        const image = new Image();
        image.src = url;
        await image.decode();
        const canvas = document.createElement("canvas");
        [canvas.width, canvas.height] = [image.width, image.height];
        const context = canvas.getContext("2d");
        context.drawImage(image, 0, 0);
        const pixels = context.getImageData(0, 0, image.width, image.height);
        for (let i = 0; i < pixels.data.length; i += 4)
          if (pixels.data[i] + pixels.data[i + 1] + pixels.data[i + 2] > 0) pixels.data.set([220, 30, 30], i);
        context.putImageData(pixels, 0, 0);
        return canvas.toDataURL("image/png").split(",")[1];
      }, `data:image/png;base64,${readFileSync(join(folder, "needle.png")).toString("base64")}`);
      writeFileSync(join(folder, "needle.png"), Buffer.from(red, "base64"));
      const after = await changedPicture(page, "oil_temp", before, 60000);
      const reddish = await page.evaluate(async (url) => {
        const image = new Image();
        image.src = url;
        await image.decode();
        const canvas = document.createElement("canvas");
        [canvas.width, canvas.height] = [image.width, image.height];
        const context = canvas.getContext("2d");
        context.drawImage(image, 0, 0);
        const { data } = context.getImageData(0, 0, image.width, image.height);
        let count = 0;
        for (let i = 0; i < data.length; i += 4) count += data[i] > 150 && data[i + 1] < 80 && data[i + 2] < 80;
        return count;
      }, after);
      assert.ok(reddish > 30, `${reddish} red pixels`);
      // Saved again at the same length: the needle at rest turned 10 degrees on.
      const description = join(folder, "oil_temp.toml");
      const text = readFileSync(description, "utf8");
      assert.ok(text.includes("[[0, -120]"));
      writeFileSync(description, text.replace("[[0, -120]", "[[0, -110]"));
      const turned = await changedPicture(page, "oil_temp", after, 60000);
      // A description that no longer reads: said in the log, and the gauge goes on as it was.
      writeFileSync(description, "gauge = \"oil_temp\"\n[face\n");
      await page.waitForFunction(() => document.querySelector("#log li.error")?.textContent.includes("could not be built"),
                                 null, { timeout: 60000 });
      assert.equal(await pictureOf(page, "oil_temp"), turned);
    } finally {
      await browser.close();
      await stopServer(served.server);
      rmSync(folder, { recursive: true, force: true });
    }
  });

  test("a panel.cfg saved again makes the panel afresh, its variables kept", async () => {
    const folder = mkdtempSync(join(tmpdir(), "watched-panel-"));
    copyFileSync(join(env("GAUGES"), "qelt_bat_mstr.gau"), join(folder, "qelt_bat_mstr.gau"));
    const config = (x) => `[Window00]\nsize_mm=300,200\ngauge00=qelt_bat_mstr!qelt_bat_mstr, ${x}, 10\n`;
    writeFileSync(join(folder, "panel.cfg"), config(10));
    const served = await startServer(["--panel", join(folder, "panel.cfg"), "--watch"], { cwd: folder });
    const browser = await launchBrowser();
    try {
      const page = await openPanel(browser, served.url);
      const off = await pictureOf(page, "qelt_bat_mstr");
      await clickGauge(page, "qelt_bat_mstr", 40, 60);
      const on = await changedPicture(page, "qelt_bat_mstr", off);
      writeFileSync(join(folder, "panel.cfg"), config(150));
      await page.waitForFunction(() => window.panelhost.panel().gauges[0].box[0] === 150, null, { timeout: 30000 });
      await page.waitForFunction(() => window.panelhost.frames() > 0 && window.panelhost.scenes[0]?.pictures);
      assert.equal(await pictureOf(page, "qelt_bat_mstr"), on, "the battery stays on");
    } finally {
      await browser.close();
      await stopServer(served.server);
      rmSync(folder, { recursive: true, force: true });
    }
  });
});
