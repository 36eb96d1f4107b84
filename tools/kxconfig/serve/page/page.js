// The configuration page: reads the session's items through the server's
// API, offers an edit control per item with only what the device reported
// (unless "Force" is ticked), and shows diffs and commit results. Every
// failure is shown in words in the alert region above the table.
"use strict";

(function () {
  const token = document.querySelector('meta[name="kxconfig-token"]').content;
  // `revision` is the session's as the items on show were read: every
  // change names it, so that a change made from another page since then is
  // refused rather than committed or dropped unseen.
  const state = { channel: 0, items: [], changed: new Set(), busy: false, revision: null };

  function byId(id) {
    return document.getElementById(id);
  }

  function element(tag, text, className) {
    const node = document.createElement(tag);
    if (text !== undefined) node.textContent = text;
    if (className) node.className = className;
    return node;
  }

  function showError(message) {
    const box = byId("error");
    box.textContent = message;
    box.hidden = !message;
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

  // Runs one step at a time; its failure goes to the alert region, and the
  // row it concerns (when `item` is given) is marked. Refused because
  // another page changed the session, the page shows the session as it is
  // now, so that the next step acts on what is on show.
  async function step(work, item) {
    if (state.busy) return;
    setBusy(true);
    showError("");
    try {
      await work();
    } catch (error) {
      let message = error.message;
      if (error.status === 409) {
        try {
          await refresh();
          message += " The page now shows the session as it is; look it over and try again.";
        } catch (again) {
          message += " " + again.message;
        }
      }
      showError(message);
      const control = item ? byId("edit-" + item) : null;
      if (control) {
        control.setAttribute("aria-invalid", "true");
        control.setAttribute("aria-describedby", "error");
        control.focus();
      }
    } finally {
      setBusy(false);
    }
  }

  function choiceSelect(item, id) {
    const select = element("select");
    select.id = id;
    for (const choice of item.choices) {
      const option = element("option", choice);
      option.value = choice;
      select.appendChild(option);
    }
    select.value = item.display;
    return select;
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

  function editCell(item, force) {
    const cell = element("td");
    if (!item.settable) {
      cell.appendChild(element("span", "read only", "limits"));
      return cell;
    }
    const form = element("form", undefined, "edit");
    form.noValidate = true;  // the server checks, and says why in words
    const control = editControl(item, force);
    const label = element("label", "New value of " + item.name, "visually-hidden");
    label.htmlFor = control.id;
    const button = element("button", "Set");
    button.type = "submit";
    button.id = "set-" + item.name;
    button.setAttribute("aria-label", "Set " + item.name);
    form.append(label, control, button);
    form.addEventListener("submit", function (event) {
      event.preventDefault();
      setItem(item.name, control.value);
    });
    cell.appendChild(form);
    return cell;
  }

  function shows(item, stream) {
    return stream === "all" || item.stream === stream || item.stream === "both";
  }

  function render() {
    const focused = document.activeElement ? document.activeElement.id : "";
    const stream = byId("stream").value;
    const force = byId("force").checked;
    const body = byId("items").tBodies[0];
    body.replaceChildren();
    for (const item of state.items) {
      if (!shows(item, stream)) continue;
      const row = element("tr");
      row.dataset.item = item.name;
      const name = element("th", item.name);
      name.scope = "row";
      name.appendChild(element("span", item.stream, "stream"));
      if (state.changed.has(item.name)) {
        row.classList.add("changed");
        name.appendChild(element("span", "changed", "badge"));
      }
      const value = element("td", item.display, "value");
      if (item.readBeforeEdits) {
        value.appendChild(element("span", "the session's copy: reading the device again would drop the edits", "note"));
      }
      row.append(name, value, element("td", item.limits || "—", "limits"), editCell(item, force));
      body.appendChild(row);
    }
    byId("items-caption").textContent = "Items of channel " + state.channel;
    if (focused && byId(focused)) byId(focused).focus();
  }

  function renderDiff(diff) {
    const body = byId("diff-table").tBodies[0];
    body.replaceChildren();
    for (const change of diff.changes) {
      const row = element("tr");
      row.dataset.item = change.item;
      const name = element("th", change.item);
      name.scope = "row";
      row.append(name, element("td", change.old + " → " + change.new));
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

  function setItem(name, value) {
    return step(async function () {
      const result = await call("POST", "set", { item: name, value: value, force: byId("force").checked });
      await refresh();
      showStatus(name + ": " + result.before + " → " + result.after + " (not committed yet)");
    }, name);
  }

  function showDiff() {
    return step(async function () {
      renderDiff(await call("GET", "diff"));
      byId("diff-panel").hidden = false;
      showStatus("Diff of channel " + state.channel + " shown above the items.");
    });
  }

  function commit() {
    return step(async function () {
      const result = await call("POST", "commit");
      const body = byId("commit-table").tBodies[0];
      body.replaceChildren();
      for (const check of result.verify) {
        const row = element("tr");
        row.dataset.item = check.item;
        const name = element("th", check.item);
        name.scope = "row";
        const verdict = element("td", check.result, "result-" + check.result.replace(" ", "-"));
        row.append(name, element("td", check.sent), element("td", check.device), verdict);
        body.appendChild(row);
      }
      const kept = result.verify.filter(function (check) { return check.result === "applied"; }).length;
      const summary = !result.sent
        ? "Nothing to commit: no item was set."
        : "Channel " + result.channel + ": the device accepted the commit; " + kept + " of " +
          result.verify.length + " item(s) applied as sent.";
      byId("commit-summary").textContent = summary;
      byId("commit-panel").hidden = false;
      byId("diff-panel").hidden = true;
      await refresh();
      showStatus(summary);
    });
  }

  function reload() {
    return step(async function () {
      await call("POST", "reload");
      await refresh();
      byId("commit-panel").hidden = true;
      showStatus("Read channel " + state.channel + " from the device again; edits not committed were dropped.");
    });
  }

  function changeChannel() {
    const select = byId("channel");
    const wanted = Number(select.value);
    return step(async function () {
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
  byId("diff").addEventListener("click", showDiff);
  byId("commit").addEventListener("click", commit);
  byId("reload").addEventListener("click", reload);
  start();
})();
