// How live the live panel is, measured in a real browser (a benchmark, not a
// test): the median time from a click in the page to the changed gauge picture
// shown, and how many times a second the page shows new pictures with every
// needle of the panel moving.
//
//   tests/web/run_bench.sh          (sets the environment from a build), or by hand:
//   PANELHOST=... BUNDLE=... PANEL=... GAUGES=... STATES=... node tests/web/bench_live_panel.mjs
import { env, launchBrowser, openPanel, startServer, stopServer } from "./serve.mjs";

const kClicks = 41;
const kSeconds = 10;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const served = await startServer(["--panel", env("PANEL"), "--gauges", env("GAUGES"), "--states", env("STATES")]);
const browser = await launchBrowser();
try {
  const page = await openPanel(browser, served.url);

  // Click to picture: from the click event to the battery master's new picture decoded and shown.
  const clickTimes = await page.evaluate(async (clicks) => {
    const image = document.querySelector('img[data-gauge="qelt_bat_mstr"]');
    const box = image.getBoundingClientRect();
    const times = [];
    for (let i = 0; i < clicks; ++i) {
      const shown = new Promise((resolve) => image.addEventListener("load", resolve, { once: true }));
      const start = performance.now();
      image.dispatchEvent(new MouseEvent("click", { bubbles: true, clientX: box.left + 40, clientY: box.top + 60 }));
      await shown;
      times.push(performance.now() - start);
    }
    return times;
  }, kClicks);

  // Every needle moving: the page sweeps each needle's variable while counting the pictures it is sent.
  const rates = await page.evaluate(async (seconds) => {
    const needles = ["airspeed", "rpm1", "rpm2", "rpm3", "rpm4", "mp1", "mp2", "mp3", "mp4", "flaps", "cowlflaps"];
    const needleGauges = ["vorn_ASI", "vorn_RPM_1", "vorn_RPM_2", "vorn_RPM_3", "vorn_RPM_4", "vorn_MP_1",
                          "vorn_MP_2", "vorn_MP_3", "vorn_MP_4", "PropOSKflaps", "vorn_cowl_flap_pos"];
    const images = needleGauges.map((name) => document.querySelector(`img[data-gauge="${name}"]`));
    let updates = 0;
    const observer = new MutationObserver((changes) => (updates += changes.length));
    images.forEach((image) => observer.observe(image, { attributes: true, attributeFilter: ["src"] }));
    const setAll = (values) =>
      fetch("/api/set", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ values }),
      });
    const end = performance.now() + seconds * 1000;
    let sweeps = 0;
    for (let step = 0; performance.now() < end; ++step) {
      const t = (step % 50) / 50;
      const values = { airspeed: 60 + 300 * t, flaps: 50 * t, cowlflaps: 100 * t };
      for (const engine of [1, 2, 3, 4]) {
        values[`rpm${engine}`] = 600 + 2000 * t;
        values[`mp${engine}`] = 12 + 55 * t;
      }
      await setAll(Object.fromEntries(Object.entries(values).map(([name, value]) => [name, String(value)])));
      // One new value a tick: wait for the tick that shows it.
      await new Promise((resolve) => setTimeout(resolve, 1000 / 18));
      ++sweeps;
    }
    observer.disconnect();
    return { updatesPerSecond: updates / seconds / needles.length, sweepsPerSecond: sweeps / seconds };
  }, kSeconds);

  console.log(`click to picture shown: median ${median(clickTimes).toFixed(1)} ms over ${kClicks} clicks ` +
              `(fastest ${Math.min(...clickTimes).toFixed(1)}, slowest ${Math.max(...clickTimes).toFixed(1)})`);
  console.log(`every needle moving: ${rates.updatesPerSecond.toFixed(1)} new pictures a second per needle gauge ` +
              `(all eleven needle variables set ${rates.sweepsPerSecond.toFixed(1)} times a second)`);
} finally {
  await browser.close();
  await stopServer(served.server);
}
