// The page of qb760-server: one card per device, kept up to date by the
// event stream. Everything it shows comes from the API of this service.
"use strict";

const OUTPUTS = ["Out1", "Out2", "Out3", "Out4"];
const CHANNELS = ["CHA", "CHB", "Out1", "Out2", "Out3", "Out4"];
const CELLS = 5;
const YELLOW_CELL = 3;
const SEND_EVERY_MS = 150; // a slider being dragged sends at most this often

const cards = new Map(); // device name -> card state
let ranges = { gain: { min: -40, max: 12, step: 0.1 } };
let events = null;

const $ = (sel, root = document) => root.querySelector(sel);

function show(el, text) {
  el.textContent = text || "";
}

async function api(path, body) {
  const init = body === undefined ? {} : {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  };
  const response = await fetch(path, { credentials: "same-origin", cache: "no-store", ...init });
  let json = null;
  try {
    json = await response.json();
  } catch (e) {
    json = null;
  }
  if (response.status === 401) {
    needLogin();
    throw new Error("a token is needed");
  }
  if (!response.ok)
    throw new Error((json && json.error) || `${response.status} ${response.statusText}`);
  return json;
}

// ---- Login ----

function needLogin() {
  if (events) {
    events.close();
    events = null;
  }
  $("#login").hidden = false;
  $("#devices").hidden = true;
  $("#token").focus();
}

async function login(event) {
  event.preventDefault();
  const form = new URLSearchParams({ token: $("#token").value });
  const response = await fetch("/login", { method: "POST", body: form, credentials: "same-origin" });
  if (!response.ok) {
    show($("#login-error"), response.status === 401 ? "Wrong token" : `Login failed (${response.status})`);
    return;
  }
  $("#token").value = "";
  show($("#login-error"), "");
  $("#login").hidden = true;
  $("#devices").hidden = false;
  start();
}

// ---- Cards ----

function makeCard(name) {
  const node = $("#card").content.firstElementChild.cloneNode(true);
  node.dataset.device = name;
  // seq: the change number the device's values are as of; newer: values
  // told by a change or a reply numbered after that, by "CH/param".
  const card = {
    name, node, device: null, sliders: new Map(), buttons: new Map(), meters: [], busy: false,
    seq: -1, newer: new Map(),
  };
  show($(".name", node), name);

  const programs = $(".programs", node);
  for (let p = 1; p <= 6; ++p) {
    const b = document.createElement("button");
    b.type = "button";
    b.dataset.program = String(p);
    b.addEventListener("click", () => recall(card, p));
    programs.append(b);
  }
  $(".master-down", node).addEventListener("click", () => volume(card, { step_db: -1.0 }));
  $(".master-up", node).addEventListener("click", () => volume(card, { step_db: 1.0 }));
  $(".master-mute", node).addEventListener("click", () =>
    volume(card, { mute: !(card.device && card.device.master && card.device.master.mute) }));

  const meters = $(".meters", node);
  for (const ch of CHANNELS) {
    const m = document.createElement("div");
    m.className = "meter";
    m.dataset.channel = ch;
    const cells = document.createElement("div");
    cells.className = "cells";
    for (let i = 0; i < CELLS; ++i) {
      const c = document.createElement("div");
      c.className = "cell" + (i === YELLOW_CELL ? " yellow" : i === CELLS - 1 ? " red" : "");
      cells.append(c);
    }
    const label = document.createElement("span");
    label.textContent = ch;
    m.append(cells, label);
    meters.append(m);
    card.meters.push(cells);
  }

  const outputs = $(".outputs", node);
  for (const ch of OUTPUTS) {
    const row = document.createElement("div");
    row.className = "output";
    row.dataset.channel = ch;
    const title = document.createElement("button");
    title.type = "button";
    title.className = "channel";
    title.title = "Show the response";
    title.textContent = ch;
    title.addEventListener("click", () => showGraph(card, ch));
    const mute = document.createElement("button");
    mute.type = "button";
    mute.className = "mute";
    mute.dataset.param = "mute";
    mute.textContent = "Mute";
    mute.setAttribute("aria-pressed", "false");
    mute.addEventListener("click", () =>
      set(card, ch, "mute", mute.getAttribute("aria-pressed") === "true" ? "off" : "on"));
    const polarity = document.createElement("button");
    polarity.type = "button";
    polarity.className = "polarity";
    polarity.dataset.param = "polarity";
    polarity.addEventListener("click", () => set(card, ch, "polarity", polarity.dataset.value === "+" ? "-" : "+"));
    const slider = document.createElement("input");
    slider.type = "range";
    slider.min = ranges.gain.min;
    slider.max = ranges.gain.max;
    slider.step = ranges.gain.step;
    slider.dataset.param = "gain";
    slider.setAttribute("aria-label", `${ch} gain`);
    const value = document.createElement("output");
    value.className = "gain";
    row.append(title, mute, polarity, slider, value);
    outputs.append(row);
    card.sliders.set(ch, {
      slider, value, title, dragging: false, timer: null, sent: null, pending: false, again: false,
    });
    card.buttons.set(ch, { mute, polarity });
    hookSlider(card, ch);
  }
  $("#devices").append(node);
  cards.set(name, card);
  return card;
}

function hookSlider(card, ch) {
  const s = card.sliders.get(ch);
  // One level in flight at a time: requests sent side by side may reach the
  // service in another order, and an earlier level would then be the last
  // one set. While one is answered, the echoes of earlier ones (replies and
  // change events) leave the slider alone, so the next step starts from
  // where the user left it; the newest level goes once the answer is in.
  const send = () => {
    s.timer = null;
    if (s.pending) {
      s.again = true;
      return;
    }
    const text = Number(s.slider.value).toFixed(1);
    if (text === s.sent)
      return;
    s.sent = text;
    s.pending = true;
    set(card, ch, "gain", text).finally(() => {
      s.pending = false;
      if (s.again) {
        s.again = false;
        send();
      }
      const d = card.device;
      if (!s.pending && d && d.channels && d.channels[ch])
        showValue(card, ch, "gain", d.channels[ch].gain);
    });
  };
  s.slider.addEventListener("input", () => {
    s.dragging = true;
    show(s.value, `${Number(s.slider.value).toFixed(1)} dB`);
    if (!s.timer)
      s.timer = setTimeout(send, SEND_EVERY_MS);
  });
  s.slider.addEventListener("change", () => {
    if (s.timer) {
      clearTimeout(s.timer);
      s.timer = null;
    }
    send();
    s.dragging = false;
  });
}

function render(card) {
  const d = card.device;
  const online = d.online;
  card.node.classList.toggle("offline", !online);
  show($(".state", card.node), online ? "online" : `offline${d.message ? ": " + d.message : ""}`);
  show($(".model", card.node), d.device || "");
  for (const b of card.node.querySelectorAll(".programs button")) {
    const p = Number(b.dataset.program);
    const name = d.programs ? d.programs[p - 1].trim() : "";
    b.textContent = name ? `${p} ${name}` : String(p);
    const current = d.program === p;
    b.classList.toggle("current", current);
    b.setAttribute("aria-pressed", current ? "true" : "false");
  }
  for (const b of card.node.querySelectorAll("button"))
    if (!b.closest("form"))
      b.disabled = !online || card.busy;
  // A recall replaces every level: a slider moved meanwhile would send one
  // the device no longer holds.
  for (const { slider } of card.sliders.values())
    slider.disabled = !online || card.busy;
  for (const { title } of card.sliders.values())
    title.disabled = false;
  if (d.master) {
    show($(".master-db", card.node), `${d.master.db} dB`);
    $(".master-mute", card.node).setAttribute("aria-pressed", d.master.mute ? "true" : "false");
  } else {
    show($(".master-db", card.node), "–");
  }
  if (d.channels)
    for (const ch of OUTPUTS)
      for (const param of ["name", "gain", "mute", "polarity"])
        showValue(card, ch, param, d.channels[ch][param]);
  showLevels(card, d.levels);
}

function showValue(card, ch, param, value) {
  const s = card.sliders.get(ch);
  const b = card.buttons.get(ch);
  if (!s)
    return;
  if (param === "name") {
    s.title.textContent = `${ch} ${value}`.trim();
  } else if (param === "gain") {
    if (!s.dragging && !s.pending) {
      s.slider.value = value;
      show(s.value, `${value} dB`);
    }
  } else if (param === "mute") {
    b.mute.setAttribute("aria-pressed", value === "on" ? "true" : "false");
  } else if (param === "polarity") {
    b.polarity.dataset.value = value;
    b.polarity.textContent = `POL${value}`;
    b.polarity.setAttribute("aria-label", `${ch} polarity ${value}`);
  }
}

// Level codes 0..5 light that many cells; 10..15 light the yellow cell too.
function showLevels(card, levels) {
  card.meters.forEach((cells, i) => {
    const level = levels ? levels[i] : 0;
    const yellow = level >= 10;
    const lit = yellow ? level - 10 : level;
    [...cells.children].forEach((c, k) => c.classList.toggle("lit", k < lit || (yellow && k === YELLOW_CELL)));
  });
}

function message(card, text) {
  show($(".message", card.node), text);
}

// ---- Requests ----

async function set(card, ch, param, value) {
  try {
    const reply = await api(`/api/devices/${encodeURIComponent(card.name)}/set`, { [ch]: { [param]: value } });
    message(card, "");
    for (const c of reply.changed)
      apply(card, c.channel, c.param, c.new, reply.seq);
  } catch (e) {
    message(card, e.message);
    refresh();
  }
}

async function volume(card, body) {
  try {
    const reply = await api(`/api/devices/${encodeURIComponent(card.name)}/volume`, body);
    for (const c of reply.changed)
      apply(card, c.channel, c.param, c.new, reply.seq);
    if (card.device.master && reply.seq >= newestSeq(card)) {
      card.device.master.db = reply.master_db;
      card.device.master.mute = reply.mute;
    }
    render(card);
    message(card, reply.stopped ? `Stopped at the ${reply.stopped} of the range` : "");
  } catch (e) {
    message(card, e.message);
  }
}

async function recall(card, program) {
  card.busy = true;
  render(card);
  try {
    await api(`/api/devices/${encodeURIComponent(card.name)}/recall`, { program });
    message(card, "");
  } catch (e) {
    message(card, e.message);
  }
  card.busy = false;
  await refresh();
}

function showGraph(card, ch) {
  const dialog = $("#graph");
  const width = Math.max(200, Math.min(1600, Math.floor(window.innerWidth * 0.9)));
  const height = Math.max(100, Math.floor(width / 2));
  show($("#graph-title"), `${card.name} ${ch}`);
  const img = $("#graph-picture");
  img.width = width;
  img.height = height;
  img.src = `/api/devices/${encodeURIComponent(card.name)}/graph.png?channel=${ch}&size=${width}x${height}&t=${Date.now()}`;
  dialog.showModal();
}

// The largest change number the card has heard of.
function newestSeq(card) {
  let seq = card.seq;
  for (const held of card.newer.values())
    seq = Math.max(seq, held.seq);
  return seq;
}

// A change told by the API (our own answer or another client's event),
// numbered `seq`. Answers and events travel apart, so an older one may come
// after a newer one: it is left out.
function apply(card, ch, param, value, seq) {
  const key = `${ch}/${param}`;
  const held = card.newer.get(key);
  if (seq < card.seq || (held && seq < held.seq))
    return;
  card.newer.set(key, { seq, value });
  const d = card.device;
  if (d && d.channels && d.channels[ch] && param in d.channels[ch])
    d.channels[ch][param] = value;
  showValue(card, ch, param, value);
  if (param === "gain" && d && d.master)
    d.master.db = OUTPUTS.map((o) => Number(d.channels[o].gain)).reduce((a, b) => Math.max(a, b)).toFixed(1);
  if (d && d.master)
    show($(".master-db", card.node), `${d.master.db} dB`);
}

// ---- State from the service ----

async function refresh() {
  let list;
  try {
    list = await api("/api/devices");
  } catch (e) {
    show($("#link-state"), e.message);
    return;
  }
  ranges = list.ranges || ranges;
  for (const d of list.devices) {
    const card = cards.get(d.name) || makeCard(d.name);
    if (d.seq < card.seq) {
      render(card); // a list older than the one shown, overtaken on the way
      continue;
    }
    // A change that came while the list was on its way is newer than it.
    for (const [key, held] of card.newer) {
      const [ch, param] = key.split("/");
      if (held.seq <= d.seq)
        card.newer.delete(key);
      else if (d.channels && d.channels[ch])
        d.channels[ch][param] = held.value;
    }
    card.seq = d.seq;
    card.device = d;
    for (const { slider } of card.sliders.values()) {
      slider.min = ranges.gain.min;
      slider.max = ranges.gain.max;
      slider.step = ranges.gain.step;
    }
    render(card);
  }
}

function listen() {
  if (events)
    events.close();
  events = new EventSource("/api/events");
  events.onopen = () => {
    show($("#link-state"), "");
    // A new stream may be a new service, counting afresh.
    for (const card of cards.values()) {
      card.seq = -1;
      card.newer.clear();
    }
    refresh();
  };
  events.onerror = () => show($("#link-state"), "Connection to the service lost; trying again…");
  const on = (name, handler) =>
    events.addEventListener(name, (e) => {
      const data = JSON.parse(e.data);
      const card = cards.get(data.device);
      if (card && card.device)
        handler(card, data);
    });
  on("levels", (card, data) => {
    card.device.levels = data.levels;
    showLevels(card, data.levels);
  });
  on("change", (card, data) => apply(card, data.channel, data.param, data.value, data.seq));
  on("program", () => refresh());
  // The device holds other values than we were told: read it again.
  on("resync", () => refresh());
  on("stored", () => refresh());
  on("online", () => refresh());
  on("offline", (card, data) => {
    card.device.online = false;
    card.device.message = data.message;
    render(card);
  });
}

async function start() {
  await refresh();
  if (!$("#login").hidden)
    return;
  listen();
}

document.addEventListener("DOMContentLoaded", () => {
  $("#login").addEventListener("submit", login);
  start();
});
