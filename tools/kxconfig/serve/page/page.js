// The configuration page: reads the session's items through the server's
// API, offers an edit control per item with only what the device reported
// (unless "Force" is ticked), and shows diffs and commit results. An edit
// marks its row at once and waits in the page until Apply, Diff or Commit
// sets every edited row in the session. Every failure is shown in words in
// the alert region above the table.
"use strict";

(function () {
  const token = document.querySelector('meta[name="kxconfig-token"]').content;
  // `revision` is the session's as the items on show were read: every
  // change names it, so that a change made from another page since then is
  // refused rather than committed or dropped unseen.
  // `pending` holds the rows edited on the page and not yet set in the
  // session (name -> text as typed or chosen); `refused` the one value the
  // session refused last, {item, value}, shown in its field until corrected.
  const state = {
    channel: 0, items: [], changed: new Set(), pending: new Map(), refused: null, busy: false, revision: null,
    rendering: false,
  };
  const groups = [["main", "Main stream"], ["extra", "Extra stream"], ["audio", "Audio"]];

  function byId(id) {
    return document.getElementById(id);
  }

  function element(tag, text, className) {
    const node = document.createElement(tag);
    if (text !== undefined) node.textContent = text;
    if (className) node.className = className;
    return node;
  }

  // The alert and the outline of a refused field come and go together.
  function showError(message) {
    const box = byId("error");
    box.textContent = message;
    box.hidden = !message;
    if (!message && state.refused) {
      const control = byId("edit-" + state.refused.item);
      state.refused = null;
      if (control) {
        control.removeAttribute("aria-invalid");
        control.removeAttribute("aria-describedby");
      }
    }
  }

  function itemNamed(name) {
    return state.items.find(function (item) { return item.name === name; });
  }

  // "Bit rate (kbit/s)": the label people read, with the unit of the number.
  function labelText(item) {
    const label = item.label || item.name;
    return item.unit ? label + " (" + item.unit + ")" : label;
  }

  // "1080P: 1920×1080" where the device's resolution has a known size.
  function choiceText(item, choice) {
    const size = item.sizes ? item.sizes[choice] : undefined;
    return size ? choice + ": " + size : choice;
  }

  function showStatus(message) {
    byId("status").textContent = message;
  }

  // One request to the API. Changing requests carry the page's token in
  // the header the server asks for, and the revision the page shows. Throws
  // an Error whose message says in words what went wrong, and whose
  // `status` is the HTTP status of a refusal.
  async function call(method, path, body) {
    // The cookie that let this browser in goes with every request.
    const options = { method: method, headers: {}, credentials: "same-origin", cache: "no-store" };
    if (method !== "GET") {
      options.headers["X-Session-Token"] = token;
      options.headers["Content-Type"] = "application/json";
      options.body = JSON.stringify(Object.assign({ revision: state.revision }, body || {}));
    }
    let response;
    try {
      response = await fetch("/api/" + path, options);
    } catch (error) {
      throw new Error("The server did not answer (" + error.message + "). Is kxconfig serve still running?");
    }
    let data = null;
    try {
      data = await response.json();
    } catch (error) {
      data = null;
    }
    if (!response.ok) {
      const reason = data && data.error ? data.error : "no reason given";
      const failure = new Error(reason.charAt(0).toUpperCase() + reason.slice(1) + ".");
      failure.status = response.status;
      throw failure;
    }
    if (data === null) throw new Error("The server's answer (HTTP " + response.status + ") could not be read.");
    return data;
  }

  function setBusy(busy) {
    state.busy = busy;
    byId("items").setAttribute("aria-busy", busy ? "true" : "false");
    for (const button of document.querySelectorAll("button")) button.disabled = busy;
  }

  // Runs one step at a time; its failure goes to the alert region, and a
  // value the session refused is outlined in its field. Refused because
  // another page changed the session, the page shows the session as it is
  // now, so that the next step acts on what is on show. The focus stays
  // where it was: the buttons, disabled meanwhile, would otherwise drop it.
  async function step(work) {
    if (state.busy) return;
    const focused = document.activeElement && document.activeElement.id;
    setBusy(true);
    const dropped = dropRefused();
    try {
      await work(dropped);
    } catch (error) {
      let message = error.message;
      if (error.item) state.refused = { item: error.item, value: error.value };
      if (error.status === 409 || error.applied) {
        try {
          await refresh();
          if (error.status === 409) message += " The page now shows the session as it is; look it over and try again.";
        } catch (again) {
          message += " " + again.message;
        }
      } else if (error.item) {
        render();
      }
      showError(message);
    } finally {
      setBusy(false);
      const active = document.activeElement;
      if (focused && byId(focused) && (!active || active === document.body)) byId(focused).focus();
    }
  }

  function choiceSelect(item, id) {
    const select = element("select");
    select.id = id;
    for (const choice of item.choices) {
      const option = element("option", choiceText(item, choice));
      option.value = choice;
      select.appendChild(option);
    }
    select.value = item.display;
    return select;
  }

  // What the control holds before any edit: an edit is a row whose control
  // holds something else.
  function shownValue(item, control) {
    if (item.kind === "number") return item.value === null ? "" : String(item.value);
    if (item.kind === "frequency") return frequencyText(item.value);
    return control.tagName === "SELECT" || item.display !== "-" ? item.display : "";
  }

  // Puts `text` in the control; a menu without that choice (one no longer
  // offered) gets it added, so that the field shows what will be sent.
  function putValue(control, text) {
    if (control.tagName === "SELECT" && !Array.from(control.options).some(function (o) { return o.value === text; })) {
      const option = element("option", text + " (not offered)");
      option.value = text;
      control.appendChild(option);
    }
    control.value = text;
  }

  function textInput(item, id, hint) {
    const input = element("input");
    input.type = "text";
    input.id = id;
    input.placeholder = hint;
    input.value = item.display === "-" ? "" : item.display;
    return input;
  }

  function frequencyText(value) {
    if (!value || typeof value !== "object") return "";
    return value.main === value.extra ? String(value.main) : value.main + "," + value.extra;
  }

  // The edit control: the device's choices as a menu, a number field within
  // its limits; with "Force" ticked, a free field.
  function editControl(item, force) {
    const id = "edit-" + item.name;
    if (item.kind === "number") {
      const input = element("input");
      input.type = "number";
      input.id = id;
      input.step = "1";
      if (!force && item.min !== undefined) input.min = String(item.min);
      if (!force && item.max !== undefined) input.max = String(item.max);
      input.value = item.value === null ? "" : String(item.value);
      return input;
    }
    if (item.kind === "frequency") {
      const input = textInput(item, id, "16000 or 16000,8000");
      input.value = frequencyText(item.value);
      return input;
    }
    if (force && (item.kind === "choice" || item.kind === "control")) {
      return textInput(item, id, item.kind === "choice" ? "name, key or size" : "CBR, VBR or a number");
    }
    return choiceSelect(item, id);
  }

  // The marks of a row: edited on the page (not yet in the session), or
  // changed in the session and not committed.
  function markRow(row, name) {
    const badge = row.querySelector(".badge");
    const pending = state.pending.has(name);
    const changed = state.changed.has(name);
    row.classList.toggle("pending", pending);
    row.classList.toggle("changed", changed && !pending);
    const text = pending ? "edited, not applied" : changed ? "changed, not committed" : "";
    badge.textContent = text;
    badge.hidden = !text;
  }

  // A field edited is marked at once; correcting a refused value takes the
  // refusal away with its outline.
  function edited(item, control, row) {
    if (state.rendering) return;
    if (state.refused && state.refused.item === item.name) showError("");
    if (control.value === control.dataset.shown) state.pending.delete(item.name);
    else state.pending.set(item.name, control.value);
    markRow(row, item.name);
  }

  function editCell(item, force, row) {
    const cell = element("td");
    if (!item.settable) {
      cell.appendChild(element("span", "read only", "limits"));
      return cell;
    }
    const wrap = element("div", undefined, "edit");
    const control = editControl(item, force);
    control.dataset.shown = shownValue(item, control);
    if (state.refused && state.refused.item === item.name) {
      putValue(control, state.refused.value);
      control.setAttribute("aria-invalid", "true");
      control.setAttribute("aria-describedby", "error");
    } else if (state.pending.has(item.name)) {
      putValue(control, state.pending.get(item.name));
    }
    const label = element("label", "New value of " + labelText(item) + ", " + item.name, "visually-hidden");
    label.htmlFor = control.id;
    wrap.append(label, control);
    control.addEventListener("input", function () { edited(item, control, row); });
    control.addEventListener("change", function () { edited(item, control, row); });
    control.addEventListener("keydown", function (event) {
      if (event.key === "Enter" && control.tagName === "INPUT") {
        event.preventDefault();
        edited(item, control, row);
        apply();
      }
    });
    cell.appendChild(wrap);
    return cell;
  }

  function shows(item, stream) {
    return stream === "all" || item.stream === stream || item.stream === "both";
  }

  // The label people read and, beside it, the item's own name, as
  // `kxconfig get` and scripts take it.
  function nameCell(item) {
    const name = element("th", labelText(item));
    name.scope = "row";
    name.appendChild(element("code", item.name, "item-name"));
    return name;
  }

  function itemRow(item, force) {
    const row = element("tr");
    row.dataset.item = item.name;
    const name = nameCell(item);
    const badge = element("span", "", "badge");
    name.appendChild(badge);
    const value = element("td", item.kind === "choice" ? choiceText(item, item.display) : item.display, "value");
    if (item.readBeforeEdits) {
      value.appendChild(element("span", "the session's copy: reading the device again would drop the edits", "note"));
    }
    row.append(name, value, element("td", item.limits || "—", "limits"), editCell(item, force, row));
    markRow(row, item.name);
    return row;
  }

  // One group of rows per stream, and the audio of both.
  function render() {
    const focused = document.activeElement ? document.activeElement.id : "";
    const stream = byId("stream").value;
    const force = byId("force").checked;
    const table = byId("items");
    // Removing a focused field that was typed into fires its "change":
    // that is the page redrawing, not an edit.
    state.rendering = true;
    try {
      for (const body of Array.from(table.tBodies)) body.remove();
    } finally {
      state.rendering = false;
    }
    for (const [group, title] of groups) {
      const items = state.items.filter(function (item) { return item.group === group && shows(item, stream); });
      if (items.length === 0) continue;
      const body = element("tbody");
      body.dataset.group = group;
      const header = element("tr", undefined, "group");
      const cell = element("th", title);
      cell.colSpan = 4;
      cell.scope = "colgroup";
      header.appendChild(cell);
      body.appendChild(header);
      for (const item of items) body.appendChild(itemRow(item, force));
      table.appendChild(body);
    }
    byId("items-caption").textContent = "Items of channel " + state.channel;
    if (focused && byId(focused)) byId(focused).focus();
  }

  function itemHeader(name) {
    const item = itemNamed(name);
    return item ? nameCell(item) : Object.assign(element("th", name), { scope: "row" });
  }

  function renderDiff(diff) {
    const body = byId("diff-table").tBodies[0];
    body.replaceChildren();
    for (const change of diff.changes) {
      const row = element("tr");
      row.dataset.item = change.item;
      row.append(itemHeader(change.item), element("td", change.old + " → " + change.new));
      body.appendChild(row);
    }
    byId("diff-summary").textContent = diff.changes.length === 0
      ? "No changes: the session holds what the device holds."
      : diff.changes.length + " item(s) of channel " + diff.channel + " would change.";
  }

  // Reads every item again, and what the edits change, which marks rows.
  async function refresh() {
    const items = await call("GET", "items");
    const diff = await call("GET", "diff");
    state.channel = items.channel;
    state.revision = items.revision;
    state.items = items.items;
    state.changed = new Set(items.edits.concat(diff.changes.map(function (change) { return change.item; })));
    render();
    renderDiff(diff);
  }

  // Sets every row edited on the page, in the order of the items (an
  // encode mode before the resolution it offers), and reads the session
  // again. A refusal stops there: its error names the item and the value.
  // Returns what was set, in words, or "" when nothing was edited.
  async function applyPending() {
    const edits = state.items.filter(function (item) { return state.pending.has(item.name); });
    if (edits.length === 0) return "";
    const done = [];
    for (const item of edits) {
      const value = state.pending.get(item.name);
      try {
        const result = await call("POST", "set", { item: item.name, value: value, force: byId("force").checked });
        state.revision = result.revision;
        state.pending.delete(item.name);
        done.push(labelText(item) + ": " + result.before + " → " + result.after);
      } catch (error) {
        if (error.status !== 409) {
          state.pending.delete(item.name);
          error.item = item.name;
          error.value = value;
          error.message = labelText(item) + " (" + item.name + "): " + error.message;
        }
        error.applied = done.length > 0;
        throw error;
      }
    }
    await refresh();
    return done.join("; ") + " (not committed yet)";
  }

  // The next step clears the last error. A refused value left in its field
  // is not sent by Apply, Diff or Commit: it goes with its error, and the
  // returned words say so.
  function dropRefused() {
    const refused = state.refused;
    showError("");
    if (!refused) return "";
    const item = itemNamed(refused.item);
    render();
    return " The refused value " + refused.value + " of " + (item ? labelText(item) : refused.item) + " was dropped.";
  }

  function apply() {
    return step(async function (dropped) {
      const done = await applyPending();
      showStatus((done || "Nothing to apply: no row was edited.") + dropped);
    });
  }

  function showDiff() {
    return step(async function (dropped) {
      await applyPending();
      renderDiff(await call("GET", "diff"));
      byId("diff-panel").hidden = false;
      showStatus("Diff of channel " + state.channel + " shown above the items." + dropped);
    });
  }

  function commit() {
    return step(async function (dropped) {
      await applyPending();
      const result = await call("POST", "commit");
      const body = byId("commit-table").tBodies[0];
      body.replaceChildren();
      for (const check of result.verify) {
        const row = element("tr");
        row.dataset.item = check.item;
        const verdict = element("td", check.result, "result-" + check.result.replace(" ", "-"));
        row.append(itemHeader(check.item), element("td", check.sent), element("td", check.device), verdict);
        body.appendChild(row);
      }
      const kept = result.verify.filter(function (check) { return check.result === "applied"; }).length;
      const summary = !result.sent
        ? "Nothing to commit: no item was changed."
        : "Channel " + result.channel + ": the device accepted the commit; " + kept + " of " +
          result.verify.length + " item(s) applied as sent.";
      byId("commit-summary").textContent = summary;
      byId("commit-panel").hidden = false;
      byId("diff-panel").hidden = true;
      await refresh();
      showStatus(summary + dropped);
    });
  }

  // A device that does not answer leaves the session, and so the rows, as
  // they were: the server keeps its edits.
  function reload() {
    return step(async function () {
      try {
        await call("POST", "reload");
      } catch (error) {
        if (error.status === 502) {
          error.message = "The device is not answering; nothing was reloaded and the rows are as they were. " +
            error.message;
        }
        throw error;
      }
      state.pending.clear();
      showError("");
      await refresh();
      byId("commit-panel").hidden = true;
      showStatus("Read channel " + state.channel + " from the device again; edits not committed were dropped.");
    });
  }

  function changeChannel() {
    const select = byId("channel");
    const wanted = Number(select.value);
    return step(async function () {
      if (state.pending.size > 0) {
        select.value = String(state.channel);
        throw new Error("Rows of channel " + state.channel + " are edited (" + Array.from(state.pending.keys()).join(", ") +
          "); apply and commit them, or reload, before changing the channel.");
      }
      try {
        await call("POST", "channel", { channel: wanted });
      } finally {
        select.value = String(state.channel);
      }
      await refresh();
      select.value = String(state.channel);
      byId("commit-panel").hidden = true;
      showStatus("Showing channel " + state.channel + ".");
    });
  }

  async function start() {
    await step(async function () {
      const session = await call("GET", "session");
      byId("device-name").textContent = "— " + session.device;
      const select = byId("channel");
      for (const channel of session.channels) {
        const option = element("option", "Channel " + channel);
        option.value = String(channel);
        select.appendChild(option);
      }
      select.value = String(session.channel);
      await refresh();
      showStatus("Showing channel " + state.channel + " as the device has it.");
    });
  }

  window.addEventListener("error", function (event) {
    showError("The page failed: " + event.message);
  });
  window.addEventListener("unhandledrejection", function (event) {
    showError("The page failed: " + (event.reason && event.reason.message ? event.reason.message : event.reason));
  });
  byId("stream").addEventListener("change", render);
  byId("force").addEventListener("change", render);
  byId("channel").addEventListener("change", changeChannel);
  byId("apply").addEventListener("click", apply);
  byId("diff").addEventListener("click", showDiff);
  byId("commit").addEventListener("click", commit);
  byId("reload").addEventListener("click", reload);
  start();
})();
