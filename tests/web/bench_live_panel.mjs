// How live the live panel is, measured in a real browser (a benchmark, not a
// test): the median time from a click in the page to the changed gauge drawn,
// and, with every needle of the panel moving, how many of the ticks each needle
// moves in reach the page, the bytes sent a tick and the server's processor
// time (the workbench and its runners together). With --soak MINUTES it keeps
// the panel busy that long (needles moving, clicks, named states loaded) and
// says how much the server's memory grew.
//
//   tests/web/run_bench.sh [--soak 10]    (sets the environment from a build), or by hand:
//   PANELHOST=... BUNDLE=... PANEL=... GAUGES=... STATES=... node tests/web/bench_live_panel.mjs
import { readFileSync } from "node:fs";
import http from "node:http";

import { env, launchBrowser, openPanel, startServer, stopServer } from "./serve.mjs";

const kClicks = 41;
const kSeconds = 10;
const soakAt = process.argv.indexOf("--soak");
const soakMinutes = soakAt > 0 ? Number(process.argv[soakAt + 1]) : 0;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// A process and every process it started.
function tree(pid) {
  const all = [pid];
  for (let i = 0; i < all.length; ++i) {
    try {
      const children = readFileSync(`/proc/${all[i]}/task/${all[i]}/children`, "utf8").trim();
      if (children) all.push(...children.split(/\s+/).map(Number));
    } catch {
      // gone meanwhile
    }
  }
  return all;
}

// Processor seconds and resident bytes of the server and its runners.
function usage(pid) {
  let seconds = 0, resident = 0;
  for (const p of tree(pid)) {
    try {
      const fields = readFileSync(`/proc/${p}/stat`, "utf8").split(") ")[1].split(" ");
      seconds += (Number(fields[11]) + Number(fields[12])) / 100;
      resident += Number(readFileSync(`/proc/${p}/statm`, "utf8").split(" ")[1]) * 4096;
    } catch {
      // gone meanwhile
    }
  }
  return { seconds, resident };
}

const setAll = (url, values) =>
  new Promise((resolve) => {
    const body = JSON.stringify({ values });
    const request = http.request(new URL("/api/set", url), {
      method: "POST",
      headers: { "Content-Type": "application/json", "Content-Length": Buffer.byteLength(body) },
    }, (response) => response.resume().on("end", resolve));
    request.end(body);
  });

// Every needle variable of the sample panel at step `step` of a sweep.
function sweep(step) {
  const t = (step % 50) / 50;
  const values = { airspeed: 60 + 300 * t, flaps: 50 * t, cowlflaps: 100 * t };
  for (const engine of [1, 2, 3, 4]) {
    values[`rpm${engine}`] = 600 + 2000 * t;
    values[`mp${engine}`] = 12 + 55 * t;
  }
  return Object.fromEntries(Object.entries(values).map(([name, value]) => [name, String(value)]));
}

const served = await startServer(["--panel", env("PANEL"), "--gauges", env("GAUGES"), "--states", env("STATES")]);
const pid = served.server.pid;
const browser = await launchBrowser();
try {
  const page = await openPanel(browser, served.url);

  // Click to picture: from the click on the battery master to the end of the frame that draws its lever moved.
  // The page is watched between frames for the change arriving; the next frame drawn is the one that shows it.
  const clickTimes = await page.evaluate(async (clicks) => {
    const live = window.panelhost;
    const index = live.panel().gauges.findIndex((gauge) => gauge.name === "qelt_bat_mstr");
    const channel = new MessageChannel();
    const nextTask = () => new Promise((resolve) => {
      channel.port1.onmessage = resolve;
      channel.port2.postMessage(null);
    });
    const times = [];
    for (let i = 0; i < clicks; ++i) {
      const point = live.pointOf("qelt_bat_mstr", 40, 60);
      const target = document.elementFromPoint(point.x, point.y);
      const before = live.scenes[index].layers[1].bitmap;
      const start = performance.now();
      target.dispatchEvent(new MouseEvent("click", { bubbles: true, clientX: point.x, clientY: point.y }));
      while (live.scenes[index].layers[1].bitmap === before) await nextTask();
      const drawn = live.frames();
      while (live.frames() === drawn) await new Promise(requestAnimationFrame);
      times.push(live.drawnAt() - start);
    }
    return times;
  }, kClicks);

  // Every needle moving: one new value each tick, counting the moves of needles that reach a page of its own.
  let bytes = 0, needleMoves = 0;
  const stream = http.get(new URL("/api/events", served.url), (response) => {
    response.setEncoding("utf8");
    response.on("data", (chunk) => {
      bytes += Buffer.byteLength(chunk);
      // A needle's move is [gauge, layer, angle], an angle with a fraction where an icon's bitmap has none.
      const isNeedle = (move) => move.length === 3 && typeof move[2] === "number" && move[2] % 1 !== 0;
      for (const line of chunk.split("\n"))
        if (line.startsWith('data: {"type":"moves"')) needleMoves += JSON.parse(line.slice(6)).moves.filter(isNeedle).length;
    });
  });
  await new Promise((resolve) => setTimeout(resolve, 1500));
  bytes = 0;
  needleMoves = 0;
  const before = usage(pid);
  const start = performance.now();
  let step = 0;
  // A new value each tick, on the clock: step n is sent n ticks after the start.
  while (performance.now() - start < kSeconds * 1000) {
    await setAll(served.url, sweep(++step));
    await new Promise((resolve) => setTimeout(resolve, Math.max(0, start + (step * 1000) / 18 - performance.now())));
  }
  const elapsed = (performance.now() - start) / 1000;
  const after = usage(pid);
  stream.destroy();

  console.log(`click to picture drawn: median ${median(clickTimes).toFixed(1)} ms over ${kClicks} clicks ` +
              `(fastest ${Math.min(...clickTimes).toFixed(1)}, slowest ${Math.max(...clickTimes).toFixed(1)})`);
  console.log(`every needle moving (${step} new values in ${elapsed.toFixed(1)} s): ` +
              `${(needleMoves / elapsed / 11).toFixed(1)} moves a second per needle reach the page, ` +
              `${(bytes / elapsed / 18).toFixed(0)} bytes a tick, ` +
              `server processor ${((after.seconds - before.seconds) / elapsed).toFixed(2)} of a core`);

  if (soakMinutes > 0) {
    const first = usage(pid).resident;
    const end = performance.now() + soakMinutes * 60000;
    const states = ["cruise", "approach", "cold-and-dark"];
    for (let round = 0; performance.now() < end; ++round) {
      for (let i = 0; i < 18; ++i) {
        await setAll(served.url, sweep(++step));
        await new Promise((resolve) => setTimeout(resolve, 1000 / 18));
      }
      await page.evaluate(() => {
        const point = window.panelhost.pointOf("qelt_bat_mstr", 40, 60);
        document.elementFromPoint(point.x, point.y)
          .dispatchEvent(new MouseEvent("click", { bubbles: true, clientX: point.x, clientY: point.y }));
      });
      if (round % 20 === 0) {
        const body = JSON.stringify({ name: states[(round / 20) % states.length] });
        await new Promise((resolve) => {
          http.request(new URL("/api/state", served.url), {
            method: "POST",
            headers: { "Content-Type": "application/json", "Content-Length": Buffer.byteLength(body) },
          }, (response) => response.resume().on("end", resolve)).end(body);
        });
      }
    }
    const last = usage(pid).resident;
    console.log(`soak of ${soakMinutes} min (needles moving, a click a second, a named state every 20 s): ` +
                `resident ${(first / 2 ** 20).toFixed(1)} MB -> ${(last / 2 ** 20).toFixed(1)} MB, ` +
                `grew ${((last - first) / 2 ** 20).toFixed(1)} MB`);
  }
} finally {
  await browser.close();
  await stopServer(served.server);
}
