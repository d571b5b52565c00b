// Editing the layout in the page (panelhost serve --edit), as panel authors lay
// out a window: drag a gauge to move it, its corner to resize it (the face's
// proportions kept unless Shift is held), arrows nudge it a pixel (ten with
// Shift); edges snap to the other gauges' edges and centres and to the window's
// (not with Alt), with guides shown. The panel runs on meanwhile: a dragged
// gauge is drawn where it is dragged, and the new layout goes to the server when
// it is dropped. Places and sizes are in the section's own pixels, as its
// gaugeNN= lines give them. The panel page (app.js) calls in here.
"use strict";

const kGuide = "#e0b020";
const kOutline = "rgba(236, 236, 230, 0.35)";
const kSnapReach = 6;  // screen pixels within which an edge snaps
const kHandle = 10;  // the corner that resizes, in screen pixels

const editing = {
  on: false,
  selected: -1,
  drag: null,  // {gauge, pane, paneIndex, resize, from, start, moved}
  dragged: new Map(),  // gauge → [x, y, w, h] in its section, shown until the server's layout catches up
  awaited: 0,  // the layout the last answer brought
  pending: 0,  // edits sent and not answered
  queue: Promise.resolve(),  // edits go one after another, in order
  guides: null,  // {paneIndex, x: [...], y: [...]} in the section's pixels
  state: null,  // lines, undo, redo, unsaved: from the server
  selectAdded: false,
};

// Where things are.

function sheetScale(sheet) {
  return [sheet.box[2] / sheet.design[0], sheet.box[3] / sheet.design[1]];
}

// Screen pixels to one of the section's own.
function screenScale(pane) {
  return pane.canvas.getBoundingClientRect().width / pane.sheet.design[0];
}

// A gauge's box in its section's pixels, as the page shows it.
function placedBox(i) {
  return editing.dragged.get(i) ?? panel.gauges[i].placed;
}

// A gauge's box on the panel, as the page shows it.
function shownBox(i) {
  const gauge = panel.gauges[i];
  const box = editing.dragged.get(i);
  if (!box) return gauge.box;
  const sheet = panel.sheets[gauge.sheet];
  const [sx, sy] = sheetScale(sheet);
  return [sheet.box[0] + box[0] * sx, sheet.box[1] + box[1] * sy, box[2] * sx, box[3] * sy];
}

function sectionPoint(event, pane) {
  const rect = pane.canvas.getBoundingClientRect();
  return {
    x: ((event.clientX - rect.left) * pane.sheet.design[0]) / rect.width,
    y: ((event.clientY - rect.top) * pane.sheet.design[1]) / rect.height,
  };
}

// The topmost gauge of the pane under a point of its section, or -1.
function gaugeUnder(paneIndex, point) {
  for (let i = panel.gauges.length - 1; i >= 0; --i) {
    if (panel.gauges[i].sheet !== paneIndex) continue;
    const [x, y, w, h] = placedBox(i);
    if (point.x >= x && point.y >= y && point.x < x + w && point.y < y + h) return i;
  }
  return -1;
}

function onHandle(paneIndex, point, scale) {
  const i = editing.selected;
  if (i < 0 || panel.gauges[i].sheet !== paneIndex) return false;
  const [x, y, w, h] = placedBox(i);
  const reach = kHandle / scale;
  return Math.abs(point.x - (x + w)) <= reach && Math.abs(point.y - (y + h)) <= reach;
}

function editCursor(event, pane) {
  const paneIndex = panes.indexOf(pane);
  const point = sectionPoint(event, pane);
  if (onHandle(paneIndex, point, screenScale(pane))) return "nwse-resize";
  return gaugeUnder(paneIndex, point) >= 0 ? "move" : "default";
}

// Snapping.

// The edges a dragged edge snaps to: the window's edges and middle, each other gauge's edges and centre.
function snapTargets(paneIndex, gauge) {
  const [width, height] = panel.sheets[paneIndex].design;
  const targets = { x: [0, width / 2, width], y: [0, height / 2, height] };
  panel.gauges.forEach((other, i) => {
    if (i === gauge || other.sheet !== paneIndex) return;
    const [x, y, w, h] = placedBox(i);
    targets.x.push(x, x + w / 2, x + w);
    targets.y.push(y, y + h / 2, y + h);
  });
  return targets;
}

// The shift that brings the nearest of the edges onto a target within reach, and the targets it meets.
function snap(edges, targets, reach) {
  let shift = null;
  for (const edge of edges)
    for (const target of targets)
      if (Math.abs(target - edge) <= reach && (shift === null || Math.abs(target - edge) < Math.abs(shift)))
        shift = target - edge;
  if (shift === null) return { shift: 0, met: [] };
  return { shift, met: targets.filter((target) => edges.some((edge) => Math.abs(edge + shift - target) < 0.5)) };
}

function moved(drag, x, y, free) {
  const [, , w, h] = drag.start;
  let [left, top] = [Math.round(x), Math.round(y)];
  if (free) return [[left, top, w, h], null];
  const targets = snapTargets(drag.paneIndex, drag.gauge);
  const reach = kSnapReach / screenScale(drag.pane);
  const across = snap([left, left + w / 2, left + w], targets.x, reach);
  const down = snap([top, top + h / 2, top + h], targets.y, reach);
  [left, top] = [Math.round(left + across.shift), Math.round(top + down.shift)];
  return [[left, top, w, h], { x: across.met, y: down.met }];
}

// Resized from the bottom-right corner: in the face's proportions, or as dragged with Shift.
function resized(drag, width, height, event) {
  const [x, y] = drag.start;
  const [faceWidth, faceHeight] = panel.gauges[drag.gauge].face;
  const reach = kSnapReach / screenScale(drag.pane);
  const targets = event.altKey ? { x: [], y: [] } : snapTargets(drag.paneIndex, drag.gauge);
  if (event.shiftKey) {
    const across = snap([x + width], targets.x, reach), down = snap([y + height], targets.y, reach);
    const box = [x, y, Math.max(1, Math.round(width + across.shift)), Math.max(1, Math.round(height + down.shift))];
    return [box, { x: across.met, y: down.met }];
  }
  const proportional = (scale) => [
    Math.max(1, Math.round(faceWidth * scale)), Math.max(1, Math.round(faceHeight * scale))];
  const [w, h] = proportional(Math.max(width / faceWidth, height / faceHeight));
  // One edge snaps, the other follows the face.
  const across = snap([x + w], targets.x, reach), down = snap([y + h], targets.y, reach);
  const useAcross = across.met.length > 0 && (down.met.length === 0 || Math.abs(across.shift) <= Math.abs(down.shift));
  if (useAcross) return [[x, y, ...proportional((w + across.shift) / faceWidth)], { x: across.met, y: [] }];
  if (down.met.length > 0) return [[x, y, ...proportional((h + down.shift) / faceHeight)], { x: [], y: down.met }];
  return [[x, y, w, h], null];
}

// Dragging.

function startDrag(event, pane, paneIndex) {
  if (event.button !== 0) return;
  const point = sectionPoint(event, pane);
  const resize = onHandle(paneIndex, point, screenScale(pane));
  const gauge = resize ? editing.selected : gaugeUnder(paneIndex, point);
  select(gauge);
  if (gauge < 0) return;
  editing.drag = { gauge, pane, paneIndex, resize, from: point, start: placedBox(gauge), moved: false };
  // No text is selected while dragging, and the keys go to the gauge, not to a field still focused.
  event.preventDefault();
  document.activeElement?.blur();
}

function dragTo(event) {
  const drag = editing.drag;
  if (!drag) return;
  const point = sectionPoint(event, drag.pane);
  const [dx, dy] = [point.x - drag.from.x, point.y - drag.from.y];
  const [x, y, w, h] = drag.start;
  const [box, met] = drag.resize ? resized(drag, w + dx, h + dy, event) : moved(drag, x + dx, y + dy, event.altKey);
  if (!drag.moved && box.every((value, k) => value === drag.start[k])) return;
  drag.moved = true;
  editing.dragged.set(drag.gauge, box);
  editing.guides = met && { paneIndex: drag.paneIndex, ...met };
  showSelected();
  queueDraw();
}

function drop() {
  const drag = editing.drag;
  if (!drag) return;
  editing.drag = null;
  editing.guides = null;
  queueDraw();
  if (drag.moved) sendEdit({ action: "move", gauge: drag.gauge, box: editing.dragged.get(drag.gauge) });
}

function cancelDrag() {
  if (!editing.drag) return false;
  editing.dragged.delete(editing.drag.gauge);
  editing.drag = null;
  editing.guides = null;
  showSelected();
  queueDraw();
  return true;
}

function placeSelected(box) {
  const i = editing.selected;
  if (i < 0 || box.some((value) => !Number.isFinite(value))) return;
  editing.dragged.set(i, box);
  showSelected();
  queueDraw();
  sendEdit({ action: "move", gauge: i, box });
}

function nudge(dx, dy) {
  const [x, y, w, h] = placedBox(editing.selected);
  placeSelected([x + dx, y + dy, w, h]);
}

// Requests.

// Each edit waits for the one before; a dragged box is shown until the layout it asked for arrives.
function sendEdit(request, path = "/api/edit") {
  ++editing.pending;
  editing.queue = editing.queue.then(async () => {
    try {
      const answer = await post(path, request);
      editing.awaited = Math.max(editing.awaited, answer.layout);
      showState(answer);
    } catch {
      editing.dragged.clear();  // the error is in the log
    }
    --editing.pending;
    endDragged();
  });
  return editing.queue;
}

function endDragged() {
  if (editing.pending > 0 || editing.drag || panel.layout < editing.awaited) return;
  editing.dragged.clear();
  showSelected();
  queueDraw();
}

async function save() {
  const said = document.getElementById("layout-said");
  try {
    const response = await fetch("/api/save", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: "{}",
    });
    const answer = await response.json();
    if (response.status === 409) {
      const notice = document.getElementById("changed-on-disk");
      notice.querySelector("span").textContent = `${answer.error}: your changes are not saved.`;
      notice.hidden = false;
      return;
    }
    if (!response.ok) throw new Error(answer.error);
    showState(answer);
    said.textContent = "saved";
    addLog({ title: `layout saved: ${answer.saved}` });
  } catch (error) {
    addLog({ title: `error: ${error.message}`, kind: "error" });
  }
}

async function reload() {
  document.getElementById("changed-on-disk").hidden = true;
  await sendEdit({}, "/api/reload");
}

// The panel laid out anew (app.js): the selection follows its gauge.
function relaidOut(kept, state) {
  if (!panel.editable) return;
  if (editing.selectAdded) editing.selected = kept?.indexOf(null) ?? -1;
  else if (editing.selected >= 0) editing.selected = kept ? kept.indexOf(editing.selected) : -1;
  editing.selectAdded = false;
  if (state) showState(state);
  endDragged();
  showSelected();
}

// The inspector.

function showState(state) {
  editing.state = { ...editing.state, ...state };
  const { file, canUndo, canRedo, unsaved } = editing.state;
  document.getElementById("layout-file").textContent = file;
  document.getElementById("undo").disabled = !canUndo;
  document.getElementById("redo").disabled = !canRedo;
  document.getElementById("save").disabled = !unsaved;
  document.getElementById("layout-said").textContent = unsaved ? "not saved" : "saved";
  showSelected();
}

function showSelected() {
  const i = editing.selected;
  const line = document.getElementById("gauge-line");
  const numbers = document.querySelectorAll("#gauge-numbers input");
  document.getElementById("remove").disabled = i < 0;
  numbers.forEach((input) => (input.disabled = i < 0));
  if (i < 0) {
    line.textContent = "Select a gauge to move it, or add one below.";
    numbers.forEach((input) => (input.value = ""));
    return;
  }
  line.textContent = editing.state?.lines?.[i] ?? panel.gauges[i].name;
  const box = placedBox(i);
  numbers.forEach((input, k) => {
    if (document.activeElement !== input) input.value = box[k];
  });
}

function select(gauge) {
  editing.selected = gauge;
  const section = panel.gauges[gauge]?.sheet;
  if (section !== undefined) document.getElementById("add-to").value = String(section);
  showSelected();
  queueDraw();
}

async function showLibraries() {
  const list = document.getElementById("libraries");
  const libraries = await (await fetch("/api/libraries")).json();
  list.replaceChildren(...libraries.map((library, index) => {
    const button = document.createElement("button");
    button.type = "button";
    button.title = `${library.name}!${library.gauge}, ${library.face[0]} × ${library.face[1]}`;
    button.dataset.library = library.name;
    const face = new Image();
    face.src = `/api/library-face?index=${index}`;
    face.alt = "";
    const name = document.createElement("span");
    name.textContent = library.name;
    button.append(face, name);
    button.addEventListener("click", () => addGauge(index, library));
    return button;
  }));
}

// A new gauge at its face's size, in the middle of the section chosen.
function addGauge(index, library) {
  const section = Number(document.getElementById("add-to").value);
  const [width, height] = panel.sheets[section].design;
  const at = [Math.max(0, Math.round((width - library.face[0]) / 2)), Math.max(0, Math.round((height - library.face[1]) / 2))];
  editing.selectAdded = true;
  sendEdit({ action: "add", section, library: index, at });
}

// Drawing: every gauge's box, the one selected with its corner, the guides met.

function drawEditing(context, pane, paneIndex, scale) {
  if (!editing.on) return;
  const [left, top] = pane.sheet.box;
  const [sx, sy] = sheetScale(pane.sheet);
  context.setTransform(1, 0, 0, 1, 0, 0);
  const rect = ([x, y, w, h]) => [(x - left) * scale, (y - top) * scale, w * scale, h * scale];
  panel.gauges.forEach((gauge, i) => {
    if (gauge.sheet !== paneIndex) return;
    const [x, y, w, h] = rect(shownBox(i));
    const selected = i === editing.selected;
    context.strokeStyle = selected ? kGuide : kOutline;
    context.lineWidth = selected ? 2 : 1;
    context.setLineDash(selected ? [] : [4, 3]);
    context.strokeRect(Math.round(x) + 0.5, Math.round(y) + 0.5, Math.round(w) - 1, Math.round(h) - 1);
    if (selected) {
      context.fillStyle = kGuide;
      context.fillRect(x + w - kHandle * devicePixelRatio, y + h - kHandle * devicePixelRatio,
                       kHandle * devicePixelRatio, kHandle * devicePixelRatio);
    }
  });
  context.setLineDash([]);
  const guides = editing.guides;
  if (!guides || guides.paneIndex !== paneIndex) return;
  context.strokeStyle = kGuide;
  context.lineWidth = 1;
  context.beginPath();
  for (const at of guides.x) {
    const x = Math.round(at * sx * scale) + 0.5;
    context.moveTo(x, 0);
    context.lineTo(x, pane.canvas.height);
  }
  for (const at of guides.y) {
    const y = Math.round(at * sy * scale) + 0.5;
    context.moveTo(0, y);
    context.lineTo(pane.canvas.width, y);
  }
  context.stroke();
}

// Keys: arrows nudge (Shift: ten pixels), Delete removes, Ctrl+Z undoes, Ctrl+Shift+Z or Ctrl+Y redoes,
// Escape lets go. True when the key was the editor's.
function editKey(event) {
  if (event.target instanceof HTMLInputElement || event.target instanceof HTMLSelectElement) return false;
  const key = event.key.toLowerCase();
  if (event.ctrlKey || event.metaKey) {
    if (key === "z") sendEdit({ action: event.shiftKey ? "redo" : "undo" });
    else if (key === "y") sendEdit({ action: "redo" });
    else return false;
    return true;
  }
  if (event.altKey) return false;
  if (key === "escape") return cancelDrag() || (select(-1), true);
  if (editing.selected < 0) return false;
  const step = event.shiftKey ? 10 : 1;
  const arrows = { arrowleft: [-step, 0], arrowright: [step, 0], arrowup: [0, -step], arrowdown: [0, step] };
  if (arrows[key]) nudge(...arrows[key]);
  else if (key === "delete" || key === "backspace") sendEdit({ action: "remove", gauge: editing.selected });
  else return false;
  return true;
}

function toggleEditing(button) {
  editing.on = !editing.on;
  button.setAttribute("aria-pressed", String(editing.on));
  document.getElementById("layout").hidden = !editing.on;
  document.body.classList.toggle("editing", editing.on);
  if (!editing.on) {
    cancelDrag();
    select(-1);
  } else if (!document.querySelector("#libraries button")) {
    showLibraries().catch((error) => addLog({ title: `error: ${error.message}`, kind: "error" }));
  }
  applyZoom();
}

// Only a server started with --edit offers the toggle.
function setUpEditing() {
  const button = document.createElement("button");
  button.id = "edit";
  button.type = "button";
  button.title = "move, resize, add and remove gauges, and save panel.cfg (E)";
  button.textContent = "Edit layout";
  button.setAttribute("aria-pressed", "false");
  button.addEventListener("click", () => toggleEditing(button));
  document.getElementById("controls").append(button);
  const sections = document.getElementById("add-to");
  sections.replaceChildren(...panel.sheets.map((sheet, i) => new Option(sheet.title || sheet.section, String(i))));
  document.getElementById("undo").addEventListener("click", () => sendEdit({ action: "undo" }));
  document.getElementById("redo").addEventListener("click", () => sendEdit({ action: "redo" }));
  document.getElementById("save").addEventListener("click", save);
  document.getElementById("reload").addEventListener("click", reload);
  document.getElementById("remove").addEventListener("click", () => sendEdit({ action: "remove", gauge: editing.selected }));
  document.querySelectorAll("#gauge-numbers input").forEach((input) =>
    input.addEventListener("change", () =>
      placeSelected([...document.querySelectorAll("#gauge-numbers input")].map((field) => Math.round(Number(field.value))))));
  window.addEventListener("mousemove", dragTo);
  window.addEventListener("mouseup", drop);
  document.addEventListener("keydown", (event) => {
    if (event.key.toLowerCase() !== "e" || event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.target instanceof HTMLInputElement || event.target instanceof HTMLSelectElement) return;
    toggleEditing(button);
  });
  showState(panel.editing);
}
