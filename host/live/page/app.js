// The live panel's page: the panel drawn from the pictures the server sends,
// clicks and variable changes sent back, and the log of what happened.
"use strict";

const panelElement = document.getElementById("panel");
const hover = document.getElementById("hover");
const logList = document.getElementById("log");
const statusText = document.getElementById("status");
const playButton = document.getElementById("play");
const stateList = document.getElementById("states");

let panel = null;  // as /api/panel describes it
let playing = true;
const pictures = [];  // one <img> per gauge
const controls = new Map();  // token → {input, shown, variable}
const clickSound = new Audio("/sound/click.wav");

async function post(path, body) {
  const response = await fetch(path, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  const answer = await response.json();
  if (!response.ok) {
    addLog([`error: ${answer.error}`], "error");
    throw new Error(answer.error);
  }
  return answer;
}

function addLog(lines, kind) {
  for (const line of lines) {
    const item = document.createElement("li");
    item.textContent = line;
    if (kind) item.className = kind;
    else if (line.startsWith("stopped:")) item.className = "stopped";
    logList.prepend(item);
  }
  while (logList.children.length > 300) logList.lastChild.remove();
}

// The point under the pointer in panel pixels, whatever size the page shows the panel at.
function panelPoint(event) {
  const box = panelElement.getBoundingClientRect();
  return {
    x: Math.floor((event.clientX - box.left) * panel.size[0] / box.width),
    y: Math.floor((event.clientY - box.top) * panel.size[1] / box.height),
  };
}

// The topmost gauge under a panel point, the point in its own pixels, and the area there.
function under(point) {
  for (let i = panel.gauges.length - 1; i >= 0; --i) {
    const gauge = panel.gauges[i];
    const [x, y, width, height] = gauge.box;
    if (point.x < x || point.y < y || point.x >= x + width || point.y >= y + height) continue;
    const gx = Math.floor((point.x - x) * gauge.face[0] / width);
    const gy = Math.floor((point.y - y) * gauge.face[1] / height);
    const area = gauge.areas.find(({ box: [ax, ay, aw, ah] }) => gx >= ax && gy >= ay && gx < ax + aw && gy < ay + ah);
    return { gauge, area };
  }
  return null;
}

function showHover(event) {
  const found = under(panelPoint(event));
  if (!found) {
    hover.textContent = "";
    panelElement.style.cursor = "default";
    return;
  }
  const { gauge, area } = found;
  if (gauge.problem) hover.textContent = `${gauge.name}: stopped: ${gauge.problem}`;
  else if (area) hover.textContent = `${gauge.name}: ${area.event ?? "an area that sends no key event"}`;
  else hover.textContent = gauge.name;
  panelElement.style.cursor = area ? area.cursor : "default";
}

async function clickPanel(event) {
  const point = panelPoint(event);
  const answer = await post("/api/click", point);
  for (const sound of answer.sounds) {
    clickSound.currentTime = 0;
    clickSound.play().catch(() => addLog([`(the page may not play ${sound} before a first click on it)`]));
  }
}

function buildPanel() {
  panelElement.replaceChildren();
  pictures.length = 0;
  panelElement.style.width = `${panel.size[0]}px`;
  panelElement.style.height = `${panel.size[1]}px`;
  panel.gauges.forEach((gauge) => {
    const image = document.createElement("img");
    const [x, y, width, height] = gauge.box;
    Object.assign(image.style, { left: `${x}px`, top: `${y}px`, width: `${width}px`, height: `${height}px` });
    image.alt = gauge.name;
    image.dataset.gauge = gauge.name;
    image.draggable = false;
    panelElement.append(image);
    pictures.push(image);
  });
  markStopped();
}

function markStopped() {
  panel.gauges.forEach((gauge, i) => {
    pictures[i].classList.toggle("stopped", Boolean(gauge.problem));
    pictures[i].title = gauge.problem ? `stopped: ${gauge.problem}` : gauge.name;
  });
}

// One control per variable, grouped by the first gauge that reads it.
function buildVariables() {
  const container = document.getElementById("variables");
  container.replaceChildren();
  controls.clear();
  const groups = new Map();
  // In the order the panel places the gauges that read them.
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
    [input.min, input.max] = variable.range;
    input.step = String((variable.range[1] - variable.range[0]) / 1000);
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
  playing = status.playing;
  playButton.textContent = playing ? "Pause" : "Play";
  statusText.textContent = `${playing ? "running" : "paused"}, tick ${status.tick}`;
  panel.gauges.forEach((gauge) => (gauge.problem = ""));
  for (const { gauge, problem } of status.problems) panel.gauges[gauge].problem = problem;
  markStopped();
}

function listen() {
  const events = new EventSource("/api/events");
  events.onmessage = (event) => {
    const message = JSON.parse(event.data);
    if (message.type === "pictures")
      for (const { gauge, png } of message.pictures) pictures[gauge].src = `data:image/png;base64,${png}`;
    else if (message.type === "variables") message.values.forEach(showValue);
    else if (message.type === "log") addLog(message.lines);
    else if (message.type === "status") showStatus(message.status ?? message);
  };
  events.onerror = () => (statusText.textContent = "not connected: is panelhost serve still running?");
}

async function start() {
  panel = await (await fetch("/api/panel")).json();
  buildPanel();
  buildVariables();
  stateList.replaceChildren(...panel.states.map((name) => new Option(name, name)));
  document.getElementById("load").disabled = panel.states.length === 0;
  showStatus(panel.status);
  panelElement.addEventListener("mousemove", showHover);
  panelElement.addEventListener("mouseleave", () => (hover.textContent = ""));
  panelElement.addEventListener("click", (event) => clickPanel(event).catch(() => {}));
  playButton.addEventListener("click", () => post("/api/control", { action: playing ? "pause" : "play" }).catch(() => {}));
  document.getElementById("step").addEventListener("click", () => post("/api/control", { action: "step" }).catch(() => {}));
  document.getElementById("reset").addEventListener("click", () => post("/api/control", { action: "reset" }).catch(() => {}));
  document.getElementById("load").addEventListener("click", () => post("/api/state", { name: stateList.value }).catch(() => {}));
  listen();
}

start();
