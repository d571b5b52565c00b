// The live panel's page. It gets each library's bitmaps once and composes the
// panel itself on a canvas from what each gauge shows (its layers); after that
// the server sends only what moved: a needle's angle, an icon's bitmap, a
// strip's shift. Needles move smoothly from one tick's angle to the next.
// Clicks and variable changes go back to the server; the log shows what happened.
"use strict";

const panelArea = document.getElementById("panel-area");
const paneList = document.getElementById("panes");
const hover = document.getElementById("hover");
const logList = document.getElementById("log");
const statusText = document.getElementById("status");
const playButton = document.getElementById("play");
const stateList = document.getElementById("states");

const kPanelColour = "rgb(38, 40, 42)";
const kStopped = "rgb(220, 40, 30)";
const kLayer = { static: 0, icon: 1, needle: 2, strip: 3 };

let panel = null;  // as /api/panel describes it
let playing = true;
let zoom = 1;
let fitting = true;  // the zoom follows the window
let tickMs = 1000 / 18;
let lastStatus = null;
let panes = [];  // each window or virtual cockpit: {sheet, figure, canvas, background, shown}
const scenes = [];  // per gauge: its layers, each {kind, bitmap, window, x, y, pivotX, pivotY, angle, shiftX, shiftY}
const controls = new Map();  // token → {input, shown, variable}
const images = new Map();  // bitmap address → a decoded Image
let clickSound = null;
let drawQueued = false;
let frames = 0;  // panes drawn so far, for tests and the benchmark
let drawnAt = 0;  // when they were last drawn

// Bitmaps.

// A library loaded afresh (a new build, with serve --watch) has a new version, and so new addresses.
function bitmapUrl(gauge, id, part) {
  const version = panel.libraries[gauge.library]?.version ?? 0;
  return `/api/bitmap?library=${gauge.library}&id=${id}&part=${part}&v=${version}`;
}

function loadImage(url) {
  if (!images.has(url)) {
    const image = new Image();
    image.src = url;
    // Drawn over the whole gauge: a face or overlay as the host draws it at the gauge's placed size.
    image.placed = url.includes("&width=");
    images.set(url, image.decode().then(() => image, () => null));
  }
  return images.get(url);
}

// Where a layer's picture comes from, and the key it is kept by (its bitmap as the file has it). A gauge
// placed at another size than its face gets its face and overlays as the host resamples them to that size,
// so that it looks as panelhost render draws it; needles and strips turn and shift, and are drawn scaled.
function layerPicture(gauge, layer, part) {
  const key = bitmapUrl(gauge, layer.bitmap, part);
  const [, , width, height] = gauge.box;
  const scaled = width !== gauge.face[0] || height !== gauge.face[1];
  const resampled = scaled && (part === "opaque" || layer.kind === kLayer.static || layer.kind === kLayer.icon);
  return { key, url: resampled ? `${key}&x=${layer.x}&y=${layer.y}&width=${width}&height=${height}` : key };
}

// The pictures a gauge's layers need, loaded before it is drawn: nothing half-loaded is ever shown.
function picturesOf(gauge, layers) {
  const wanted = [];
  layers.forEach((layer, i) => {
    wanted.push(layerPicture(gauge, layer, i === 0 ? "opaque" : "clear"));
    if (layer.kind === kLayer.strip) {
      for (const part of ["opening", "overlay"]) {
        const key = bitmapUrl(gauge, layer.window, part);
        wanted.push({ key, url: key });
      }
    }
  });
  return wanted;
}

async function ready(wanted) {
  const loaded = await Promise.all(wanted.map(({ url }) => loadImage(url)));
  return new Map(wanted.map(({ key }, i) => [key, loaded[i]]));
}

function isLoaded(pictures, { key, url }) {
  return pictures.get(key)?.src === new URL(url, location.href).href;
}

// What of a gauge's pictures is not as it is now placed (resized, or an icon's new frame) is loaded;
// meanwhile what there is is drawn, stretched to its place.
async function refreshPictures(index) {
  const scene = scenes[index];
  if (!scene?.pictures) return;
  const stale = picturesOf(panel.gauges[index], scene.layers).filter((wanted) => !isLoaded(scene.pictures, wanted));
  if (stale.length === 0) return;
  const fresh = await ready(stale);
  if (scenes[index] !== scene) return;
  for (const [key, image] of fresh) scene.pictures.set(key, image);
  queueDraw();
}

// Drawing.

function layerOf([kind, bitmap, window, x, y, pivotX, pivotY, angle, shiftX, shiftY]) {
  return { kind, bitmap, window, x, y, pivotX, pivotY, angle: angle ?? 0, shiftX: shiftX ?? 0, shiftY: shiftY ?? 0, from: null, since: 0 };
}

// A needle between two ticks: from its last angle towards its new one, arriving as the next tick does.
function shownAngle(layer, now) {
  if (layer.from === null) return layer.angle;
  const t = Math.min(1, (now - layer.since) / tickMs);
  if (t >= 1) {
    layer.from = null;
    return layer.angle;
  }
  return layer.from + (layer.angle - layer.from) * t;
}

function stripShift(fraction, stripSize, windowSize) {
  const travel = stripSize - windowSize;
  if (travel <= 0 || !(fraction > 0)) return 0;
  return fraction >= 1 ? travel : Math.round(fraction * travel);
}

const stripCanvas = document.createElement("canvas");

// The window with the strip behind it: the strip shows through the window's opening, under its index line.
function drawStrip(context, gauge, layer, pictures) {
  const strip = pictures.get(bitmapUrl(gauge, layer.bitmap, "clear"));
  const opening = pictures.get(bitmapUrl(gauge, layer.window, "opening"));
  const overlay = pictures.get(bitmapUrl(gauge, layer.window, "overlay"));
  if (!strip || !opening || !overlay) return;
  stripCanvas.width = opening.width;
  stripCanvas.height = opening.height;
  const c = stripCanvas.getContext("2d");
  c.globalCompositeOperation = "source-over";
  c.clearRect(0, 0, opening.width, opening.height);
  c.drawImage(strip, -stripShift(layer.shiftX, strip.width, opening.width), -stripShift(layer.shiftY, strip.height, opening.height));
  c.globalCompositeOperation = "destination-in";
  c.drawImage(opening, 0, 0);
  c.globalCompositeOperation = "source-over";
  c.drawImage(overlay, 0, 0);
  context.drawImage(stripCanvas, layer.x, layer.y);
}

// One gauge in face pixels; the context's transform places and scales it.
function drawLayers(context, gauge, layers, pictures, now) {
  layers.forEach((layer, i) => {
    const [faceWidth, faceHeight] = gauge.face;
    if (i === 0) {
      const face = pictures.get(bitmapUrl(gauge, layer.bitmap, "opaque"));
      if (face) context.drawImage(face, 0, 0, faceWidth, faceHeight);
      return;
    }
    if (layer.kind === kLayer.strip) return drawStrip(context, gauge, layer, pictures);
    const picture = pictures.get(bitmapUrl(gauge, layer.bitmap, "clear"));
    if (!picture) return;
    if (layer.kind === kLayer.needle) {
      // The needle's turning point lies on its position: pixel centres on pixel centres.
      context.save();
      context.translate(layer.x + 0.5, layer.y + 0.5);
      context.rotate(shownAngle(layer, now));
      context.drawImage(picture, -layer.pivotX - 0.5, -layer.pivotY - 0.5);
      context.restore();
    } else if (picture.placed) {
      context.drawImage(picture, 0, 0, faceWidth, faceHeight);
    } else {
      context.drawImage(picture, layer.x, layer.y);
    }
  });
}

function gaugeTransform(context, gauge, scale, originX = 0, originY = 0, box = gauge.box) {
  const [x, y, width, height] = box;
  const [faceWidth, faceHeight] = gauge.face;
  context.setTransform((scale * width) / faceWidth, 0, 0, (scale * height) / faceHeight, scale * (x - originX), scale * (y - originY));
}

function moving(now) {
  return scenes.some((scene) => scene?.layers.some((layer) => layer.from !== null && now - layer.since < tickMs));
}

// Whether a gauge lies on a pane: the window or virtual cockpit its section is, whatever part of it lies
// outside; a panel of no windows is one pane.
function onPane(gauge, paneIndex) {
  return panel.sheets.length === 0 || gauge.sheet === paneIndex;
}

// Each pane shows its sheet (colour and background) and the gauges placed on it.
function drawPanes() {
  drawQueued = false;
  const now = performance.now();
  const scale = zoom * devicePixelRatio;
  panes.forEach((pane, paneIndex) => {
    if (!pane.shown) return;
    const [left, top] = pane.sheet.box;
    const context = pane.canvas.getContext("2d");
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.fillStyle = kPanelColour;
    context.fillRect(0, 0, pane.canvas.width, pane.canvas.height);
    context.imageSmoothingQuality = "high";
    if (pane.background) {
      context.setTransform(scale, 0, 0, scale, 0, 0);
      context.drawImage(pane.background, 0, 0);
    }
    panel.gauges.forEach((gauge, i) => {
      if (!onPane(gauge, paneIndex)) return;
      // While the layout is edited, a gauge shows where it is dragged.
      const box = shownBox(i);
      const [x, y, gw, gh] = box;
      const scene = scenes[i];
      if (scene?.pictures) {
        gaugeTransform(context, gauge, scale, left, top, box);
        drawLayers(context, gauge, scene.layers, scene.pictures, now);
      }
      if (gauge.problem) {
        context.setTransform(scale, 0, 0, scale, scale * (x - left), scale * (y - top));
        context.strokeStyle = kStopped;
        context.lineWidth = 2;
        context.strokeRect(1, 1, gw - 2, gh - 2);
      }
    });
    drawEditing(context, pane, paneIndex, scale);
  });
  ++frames;
  drawnAt = performance.now();
  if (moving(now)) queueDraw();
}

function queueDraw() {
  if (drawQueued) return;
  drawQueued = true;
  requestAnimationFrame(drawPanes);
}

// The panes: windows in one column, virtual cockpit textures in another beside it. A panel of no
// windows (a lone gauge, the sample layout read from no file) is one pane of its own.
function buildPanes(shown = new Map()) {
  const sheets = panel.sheets.length > 0 ? panel.sheets
    : [{ section: "", title: "", box: [0, 0, ...panel.size], texture: false, visible: true }];
  paneList.replaceChildren();
  const columns = [document.createElement("div"), document.createElement("div")];
  columns.forEach((column) => (column.className = "pane-column"));
  const list = document.getElementById("window-list");
  list.replaceChildren();
  panes = sheets.map((sheet, index) => {
    const figure = document.createElement("figure");
    figure.className = "pane";
    figure.dataset.section = sheet.section;
    const caption = document.createElement("figcaption");
    caption.textContent = sheet.title;
    const canvas = document.createElement("canvas");
    canvas.setAttribute("role", "img");
    canvas.setAttribute("aria-label", sheet.title || "the panel");
    figure.append(...(sheet.title ? [caption] : []), canvas);
    columns[sheet.texture ? 1 : 0].append(figure);
    const pane = { sheet, figure, canvas, background: null, shown: shown.get(sheet.section) ?? sheet.visible };
    if (panel.sheets.length > 0) {
      loadImage(`/api/sheet?index=${index}&layout=${panel.layout}`).then((image) => {
        pane.background = image;
        queueDraw();
      });
      // Windows open and close as the simulator's menu opens and closes them.
      const label = document.createElement("label");
      const box = document.createElement("input");
      box.type = "checkbox";
      box.checked = pane.shown;
      box.dataset.section = sheet.section;
      box.addEventListener("change", () => {
        pane.shown = box.checked;
        applyZoom();
      });
      label.append(box, ` ${sheet.title}`);
      list.append(label);
    }
    canvas.addEventListener("mousemove", (event) => showHover(event, pane));
    canvas.addEventListener("mouseleave", () => (hover.hidden = true));
    canvas.addEventListener("mousedown", (event) => editing.on && startDrag(event, pane, index));
    canvas.addEventListener("click", (event) => editing.on || clickPanel(event, pane).catch(() => {}));
    return pane;
  });
  document.getElementById("windows").hidden = panel.sheets.length === 0;
  paneList.append(...columns.filter((column) => column.children.length > 0));
}

// The panes at the window's size beside the sidebar, or as the user zoomed them.
function applyZoom() {
  const shown = panes.filter((pane) => pane.shown);
  for (const pane of panes) pane.figure.hidden = !pane.shown;
  if (fitting && shown.length > 0) {
    const room = panelArea.getBoundingClientRect();
    const height = window.innerHeight - room.top - 16;
    const columnOf = (texture) => shown.filter((pane) => pane.sheet.texture === texture);
    const widest = (list) => Math.max(0, ...list.map((pane) => pane.sheet.box[2]));
    const tall = (list) => list.reduce((sum, pane) => sum + pane.sheet.box[3], 0);
    const captions = (list) => list.filter((pane) => pane.sheet.title).length * 26 + list.length * 8;
    const [windows, textures] = [columnOf(false), columnOf(true)];
    const across = widest(windows) + widest(textures) + (textures.length > 0 && windows.length > 0 ? 16 : 0);
    const down = Math.max(tall(windows), tall(textures));
    const chrome = Math.max(captions(windows), captions(textures));
    zoom = Math.min(2, (room.width - 8) / across, (height - chrome) / down);
  }
  for (const pane of panes) {
    const [, , width, height] = pane.sheet.box;
    pane.canvas.style.width = `${width * zoom}px`;
    pane.canvas.style.height = `${height * zoom}px`;
    pane.canvas.width = Math.round(width * zoom * devicePixelRatio);
    pane.canvas.height = Math.round(height * zoom * devicePixelRatio);
  }
  document.getElementById("zoom-shown").textContent = `${Math.round(zoom * 100)} %`;
  queueDraw();
}

function zoomBy(factor) {
  fitting = false;
  zoom = Math.min(4, Math.max(0.1, zoom * factor));
  applyZoom();
}

// Scenes from the server.

async function showScene(gauge, layers) {
  const scene = { layers: layers.map(layerOf), pictures: null };
  scenes[gauge] = scene;
  const pictures = await ready(picturesOf(panel.gauges[gauge], scene.layers));
  if (scenes[gauge] !== scene) return;  // a newer one came meanwhile
  scene.pictures = pictures;
  queueDraw();
}

async function applyMoves(moves) {
  const now = performance.now();
  const waits = [];
  for (const [gauge, index, ...values] of moves) {
    const scene = scenes[gauge];
    const layer = scene?.layers[index];
    if (!layer) continue;
    if (layer.kind === kLayer.needle) {
      layer.from = shownAngle(layer, now);
      layer.since = now;
      layer.angle = values[0] ?? 0;
    } else if (layer.kind === kLayer.icon) {
      layer.bitmap = values[0];
      const wanted = layerPicture(panel.gauges[gauge], layer, "clear");
      if (scene.pictures && !isLoaded(scene.pictures, wanted))
        waits.push(loadImage(wanted.url).then((image) => scene.pictures.set(wanted.key, image)));
    } else if (layer.kind === kLayer.strip) {
      [layer.shiftX, layer.shiftY] = [values[0] ?? 0, values[1] ?? 0];
    }
  }
  await Promise.all(waits);
  queueDraw();
}

// A gauge drawn alone at its placed size, as a PNG data URL: what the tests compare with panelhost render.
async function pictureOf(name) {
  const index = panel.gauges.findIndex((gauge) => gauge.name === name);
  const gauge = panel.gauges[index];
  const scene = scenes[index];
  if (!scene?.pictures) return null;
  const [x, y, width, height] = gauge.box;
  const alone = document.createElement("canvas");
  alone.width = width;
  alone.height = height;
  const context = alone.getContext("2d");
  context.imageSmoothingQuality = "high";
  gaugeTransform(context, gauge, 1, x, y);
  drawLayers(context, gauge, scene.layers, scene.pictures, Infinity);
  return alone.toDataURL("image/png");
}

// Requests.

async function post(path, body) {
  const response = await fetch(path, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  const answer = await response.json();
  if (!response.ok) {
    addLog({ title: `error: ${answer.error}`, kind: "error" });
    throw new Error(answer.error);
  }
  return answer;
}

// One entry of the log, newest first: a title and what followed from it.
function addLog({ title, lines = [], kind = "" }) {
  const item = document.createElement("li");
  if (kind) item.className = kind;
  const head = document.createElement("div");
  head.textContent = title;
  item.append(head);
  for (const line of lines) {
    const detail = document.createElement("div");
    detail.className = "detail";
    detail.textContent = line;
    item.append(detail);
  }
  logList.prepend(item);
  while (logList.children.length > 300) logList.lastChild.remove();
}

// The point under the pointer in panel pixels, whatever the pane and the zoom.
function panelPoint(event, pane) {
  const box = pane.canvas.getBoundingClientRect();
  const [left, top, width, height] = pane.sheet.box;
  return {
    x: left + Math.floor(((event.clientX - box.left) * width) / box.width),
    y: top + Math.floor(((event.clientY - box.top) * height) / box.height),
  };
}

// The topmost gauge under a panel point, and the area there.
function under(point) {
  for (let i = panel.gauges.length - 1; i >= 0; --i) {
    const gauge = panel.gauges[i];
    const [x, y, width, height] = gauge.box;
    if (point.x < x || point.y < y || point.x >= x + width || point.y >= y + height) continue;
    const gx = Math.floor(((point.x - x) * gauge.face[0]) / width);
    const gy = Math.floor(((point.y - y) * gauge.face[1]) / height);
    const area = gauge.areas.find(({ box: [ax, ay, aw, ah] }) => gx >= ax && gy >= ay && gx < ax + aw && gy < ay + ah);
    return { gauge, area };
  }
  return null;
}

// The label follows the pointer.
function showHover(event, pane) {
  const found = under(panelPoint(event, pane));
  pane.canvas.style.cursor = editing.on ? editCursor(event, pane) : found?.area ? found.area.cursor : "default";
  if (!found) {
    hover.hidden = true;
    return;
  }
  const { gauge, area } = found;
  if (gauge.problem) hover.textContent = `${gauge.name}: stopped: ${gauge.problem}`;
  else if (area) hover.textContent = `${gauge.name}: ${area.event ?? "an area that sends no key event"}`;
  else hover.textContent = gauge.name;
  hover.hidden = false;
  const x = Math.min(event.clientX + 14, window.innerWidth - hover.offsetWidth - 4);
  hover.style.left = `${x}px`;
  hover.style.top = `${event.clientY + 18}px`;
}

async function clickPanel(event, pane) {
  const answer = await post("/api/click", panelPoint(event, pane));
  if (!clickSound) return;
  for (const sound of answer.sounds) {
    clickSound.currentTime = 0;
    clickSound.play().catch(() => addLog({ title: `(the page may not play ${sound} before a first click on it)` }));
  }
}

// Variables.

// One control per variable, grouped by the first gauge that reads it.
function buildVariables() {
  const container = document.getElementById("variables");
  container.replaceChildren();
  controls.clear();
  const groups = new Map();
  const place = (variable) => panel.gauges.findIndex((gauge) => gauge.name === variable.readers[0]);
  const ordered = [...panel.variables].sort((a, b) => place(a) - place(b) || a.token - b.token);
  for (const variable of ordered) {
    const reader = variable.readers[0];
    if (!groups.has(reader)) {
      const fieldset = document.createElement("fieldset");
      const legend = document.createElement("legend");
      legend.textContent = variable.readers.length > 1 ? `${reader} and others` : reader;
      fieldset.append(legend);
      container.append(fieldset);
      groups.set(reader, fieldset);
    }
    groups.get(reader).append(variableRow(variable));
  }
}

function variableRow(variable) {
  const row = document.createElement("div");
  row.className = "variable";
  const label = document.createElement("label");
  const name = variable.name ?? String(variable.token);
  label.textContent = name;
  label.title = variable.description ?? `token ${variable.token}`;
  const shown = document.createElement("span");
  shown.className = "shown";
  let input;
  if (variable.format === "switch") {
    input = document.createElement("input");
    input.type = "checkbox";
    input.addEventListener("change", () => send(name, input.checked ? "on" : "off"));
  } else if (variable.format === "number") {
    input = document.createElement("input");
    input.type = "range";
    const [low, high] = variable.sliderRange ?? variable.range;
    [input.min, input.max] = [low, high];
    // A step of a power of ten, so whole values (250 kt, 30 inHg) lie on the slider.
    input.step = String(10 ** Math.floor(Math.log10((high - low) / 500)));
    input.addEventListener("input", () => send(name, input.value));
  } else {
    // Frequencies, codes and variables the catalogue does not know take text.
    input = document.createElement("input");
    input.type = "text";
    input.addEventListener("change", () => send(name, input.value));
  }
  input.dataset.variable = name;
  input.id = `variable-${variable.token}`;
  label.htmlFor = input.id;
  row.append(label, input, shown);
  controls.set(variable.token, { input, shown, variable });
  showValue(variable);
  return row;
}

// One request in flight per variable; a newer value replaces one still waiting.
const pending = new Map();
async function send(name, value) {
  if (pending.has(name)) {
    pending.set(name, value);
    return;
  }
  pending.set(name, value);
  while (pending.has(name)) {
    const next = pending.get(name);
    try {
      await post("/api/set", { variable: name, value: String(next) });
    } catch {
      // said in the log
    }
    if (pending.get(name) === next) pending.delete(name);
  }
}

function showValue(value) {
  const control = controls.get(value.token);
  if (!control) return;
  control.shown.textContent = value.shown;
  const { input, variable } = control;
  if (document.activeElement === input && input.type !== "checkbox") return;  // the user is moving it
  if (variable.format === "switch") input.checked = value.shown === "on";
  else if (variable.format === "number" && value.display !== undefined) input.value = value.display;
  else if (input.type === "text") input.value = value.shown.replace(/ MHz$/, "");
}

function showStatus(status) {
  lastStatus = status;
  playing = status.playing;
  playButton.textContent = playing ? "Pause" : "Play";
  statusText.textContent = `${playing ? "running" : "paused"}, tick ${status.tick} (${(status.tick / 18).toFixed(1)} s)`;
  panel.gauges.forEach((gauge) => (gauge.problem = ""));
  for (const { gauge, problem } of status.problems) panel.gauges[gauge].problem = problem;
  queueDraw();
}

// The panel laid out anew: each gauge kept takes what it showed along; the panes are built again where
// the windows changed, and the variables, which the gauges on the panel read. A panel made afresh (its
// configuration, a library or the named states changed on disk; a reset) keeps nothing.
function relayOut(described, kept, editingState) {
  if (described.layout <= panel.layout) return;
  const before = scenes.splice(0);
  described.gauges.forEach((_, i) => {
    const from = kept?.[i];
    if (from !== null && from !== undefined && before[from]) scenes[i] = before[from];
  });
  const sameSheets = kept !== null && JSON.stringify(described.sheets) === JSON.stringify(panel.sheets);
  panel = { ...described, sound: panel.sound, editable: panel.editable, editing: panel.editing };
  buildVariables();
  if (sameSheets) panes.forEach((pane, i) => (pane.sheet = panel.sheets[i] ?? pane.sheet));
  else buildPanes(new Map(panes.map((pane) => [pane.sheet.section, pane.shown])));
  if (kept === null) showStates();
  showStatus(panel.status);
  applyZoom();
  scenes.forEach((_, i) => refreshPictures(i));
  relaidOut(kept, editingState);
}

function listen() {
  const events = new EventSource("/api/events");
  events.onmessage = (event) => {
    const message = JSON.parse(event.data);
    if (message.type === "panel") relayOut(message.panel, message.kept, message.editing);
    else if (message.type === "scenes") for (const { gauge, layers } of message.gauges) showScene(gauge, layers);
    else if (message.type === "moves") applyMoves(message.moves);
    else if (message.type === "variables") message.values.forEach(showValue);
    else if (message.type === "log") message.entries.forEach((entry) => addLog(entry));
    else if (message.type === "status") showStatus(message);
  };
  events.onerror = () => (statusText.textContent = "not connected: is panelhost serve still running?");
}

// Keys: P pauses or plays, S steps, R resets, + and - zoom, 0 fits; arrows move the focused control.
function onKey(event) {
  if (event.target instanceof HTMLInputElement && ["text", "number"].includes(event.target.type)) return;
  if (editing.on && editKey(event)) {
    event.preventDefault();
    return;
  }
  if (event.ctrlKey || event.metaKey || event.altKey) return;
  const actions = {
    p: () => post("/api/control", { action: playing ? "pause" : "play" }),
    s: () => post("/api/control", { action: "step" }),
    r: () => post("/api/control", { action: "reset" }),
    "+": () => zoomBy(1.25),
    "=": () => zoomBy(1.25),
    "-": () => zoomBy(0.8),
    0: () => ((fitting = true), applyZoom()),
  };
  const action = actions[event.key.toLowerCase()];
  if (!action) return;
  event.preventDefault();
  Promise.resolve(action()).catch(() => {});
}

function showStates() {
  stateList.replaceChildren(...panel.states.map((name) => new Option(name, name)));
  document.getElementById("load").disabled = panel.states.length === 0;
}

async function start() {
  panel = await (await fetch("/api/panel")).json();
  tickMs = 1000 / panel.ticksPerSecond;
  if (panel.sound) clickSound = new Audio(panel.sound);
  // Every bitmap of every library, fetched once while the first scenes arrive.
  panel.libraries.forEach((library, index) =>
    library.bitmaps.forEach((id) => loadImage(bitmapUrl({ library: index }, id, "clear"))));
  buildVariables();
  showStates();
  buildPanes();
  showStatus(panel.status);
  applyZoom();
  window.addEventListener("resize", () => fitting && applyZoom());
  document.addEventListener("keydown", onKey);
  playButton.addEventListener("click", () => post("/api/control", { action: playing ? "pause" : "play" }).catch(() => {}));
  document.getElementById("step").addEventListener("click", () => post("/api/control", { action: "step" }).catch(() => {}));
  document.getElementById("reset").addEventListener("click", () => post("/api/control", { action: "reset" }).catch(() => {}));
  document.getElementById("load").addEventListener("click", () => post("/api/state", { name: stateList.value }).catch(() => {}));
  document.getElementById("zoom-in").addEventListener("click", () => zoomBy(1.25));
  document.getElementById("zoom-out").addEventListener("click", () => zoomBy(0.8));
  document.getElementById("zoom-fit").addEventListener("click", () => ((fitting = true), applyZoom()));
  if (panel.editable) setUpEditing();
  listen();
}

// Where a gauge's own pixel lies on the screen, for tests that click it.
function pointOf(name, gaugeX, gaugeY) {
  const index = panel.gauges.findIndex((g) => g.name === name);
  const gauge = panel.gauges[index];
  const [x, y, width, height] = gauge.box;
  const px = x + ((gaugeX + 0.5) * width) / gauge.face[0], py = y + ((gaugeY + 0.5) * height) / gauge.face[1];
  const pane = panes.find((_, paneIndex) => onPane(gauge, paneIndex));
  const box = pane.canvas.getBoundingClientRect();
  return { x: box.left + (px - pane.sheet.box[0]) * zoom, y: box.top + (py - pane.sheet.box[1]) * zoom };
}

window.panelhost = {
  pictureOf,
  pointOf,
  panel: () => panel,
  editing: () => ({ on: editing.on, selected: editing.selected, guides: editing.guides, state: editing.state,
                    dragged: editing.dragged.size }),
  placed: (name) => placedBox(panel.gauges.findIndex((gauge) => gauge.name === name)),
  scenes,
  panes: () => panes,
  frames: () => frames,
  drawnAt: () => drawnAt,
  status: () => lastStatus,
  zoom: () => zoom,
};
start();
