"use strict";

// The desk's remote control in a browser. The access code opens a session (a cookie that the
// script never sees); one WebSocket then carries every press, its results as they come, the
// programs' progress and the line's status. A press is sent once: after a dropped connection the
// page reconnects by itself and says what became of the presses under way, it never repeats one.

const ViewKey = "quorvane-view";
const Views = ["night", "dark", "normal"];

const RepeatDelay = 500;     // ms from pressing a held button to its first repeat
const RepeatInterval = 100;  // ms between repeats after that
const ConfirmTime = 4000;    // ms a "touch again" stands
const ReconnectFirst = 1000; // ms; doubled after every failed try
const ReconnectLongest = 30000;
const AnswerTime = 10000;    // ms a request or an opening socket may take
const KeptPresses = 30;

const ResultWords = {
    done: "done",
    refused: "refused",
    unclear: "unclear",
    "no-answer": "no answer",
    "not-sent": "not sent",
    "file-error": "file error",
    stopped: "stopped",
};

const ColourValues = [
    ["red-gain", "Red gain"],
    ["red-cut-off", "Red cut-off"],
    ["green-gain", "Green gain"],
    ["green-cut-off", "Green cut-off"],
    ["blue-gain", "Blue gain"],
    ["blue-cut-off", "Blue cut-off"],
];

const byId = (id) => document.getElementById(id);

function element(tag, className, text) {
    const made = document.createElement(tag);
    if (className)
        made.className = className;
    if (text !== undefined)
        made.textContent = text;
    return made;
}

// ---- Views ----------------------------------------------------------------------------------

function keptView() {
    try {
        const kept = localStorage.getItem(ViewKey);
        return Views.includes(kept) ? kept : "night";
    } catch {
        return "night";
    }
}

function applyView(view) {
    document.documentElement.className = view;
    for (const button of document.querySelectorAll("[data-view]"))
        button.setAttribute("aria-pressed", String(button.dataset.view === view));
    try {
        localStorage.setItem(ViewKey, view);
    } catch {
        // A browser that keeps nothing opens in the night view next time.
    }
}

// ---- What the desk told ---------------------------------------------------------------------

const desk = {
    status: null,
    projector: null,     // the chosen projector: a number, or "all"
    values: new Map(),   // projector -> Map(value -> percent)
    valuesFrom: null,    // the projector whose values came last
    sources: new Map(),  // projector -> text
    jobs: new Map(),     // job -> its entry in the results
    runningJob: null,
};

function rangeOf(status) {
    const range = status && status.range;
    const addresses = [];
    if (range)
        for (let address = range.first; address <= range.last; ++address)
            addresses.push(address);
    return addresses;
}

function showStatus(status) {
    desk.status = status;
    byId("line").textContent = status.line || "Quorvane";
    const running = byId("running");
    running.textContent = status.running ? `Running: ${status.running}` : "";
    running.hidden = !status.running;
    showProjectorChoice(rangeOf(status));
    showSets(status.sets || []);
}

function showProjectorChoice(addresses) {
    const choice = byId("projector-choice");
    const wanted = [...addresses.map(String), "all"];
    const shown = [...choice.children].map((button) => button.dataset.projector);
    if (wanted.join() !== shown.join()) {
        choice.replaceChildren(...wanted.map((projector) => {
            const button = element("button", "", projector === "all" ? "All" : projector);
            button.type = "button";
            button.dataset.projector = projector;
            button.addEventListener("click", () => chooseProjector(projector));
            return button;
        }));
    }
    if (!wanted.includes(String(desk.projector)))
        desk.projector = addresses.length ? addresses[0] : "all";
    chooseProjector(String(desk.projector));
}

function chooseProjector(projector) {
    desk.projector = projector === "all" ? "all" : Number(projector);
    for (const button of byId("projector-choice").children)
        button.setAttribute("aria-pressed", String(button.dataset.projector === projector));
    showValues();
}

function showSets(sets) {
    const shown = byId("sets");
    if (shown.dataset.sets !== sets.join()) {
        shown.dataset.sets = sets.join();
        shown.replaceChildren(...sets.map((set) => {
            const row = element("div", "row");
            row.append(element("span", "name set", `Set ${set}`),
                       commandButton("Fast setup", {command: "fast-setup", set}, true),
                       commandButton("Compare", {command: "compare", set}));
            return row;
        }));
    }
    byId("no-sets").hidden = sets.length > 0;
}

function showValues() {
    const from = desk.projector === "all" ? desk.valuesFrom : desk.projector;
    const values = desk.values.get(from);
    for (const [value] of ColourValues) {
        const percent = values && values.get(value);
        byId(`percent-${value}`).textContent = percent === undefined ? "---" : `${percent} %`;
    }
    byId("values-of").textContent = values ? `Read from projector ${from}` : "";
}

function showSources() {
    byId("sources").replaceChildren(...[...desk.sources].sort((a, b) => a[0] - b[0]).map(
        ([projector, text]) => element("li", "chip", `${projector}: ${text}`)));
}

// What a result says beyond its word: a source, a read-back percentage.
function resultDetail(result) {
    if (result.command === "source" && result.result === "done" && result.source !== undefined)
        return `source ${result.source}`;
    if (result.percent !== undefined)
        return `${result.percent} %`;
    return "";
}

function takeResult(result) {
    const projector = result.projector;
    if (result.command === "step" && result.percent !== undefined)
        keepValues(projector, {[result.value]: result.percent});
    if (result.command === "values" && result.values && Object.keys(result.values).length > 0)
        keepValues(projector, result.values);
    if (result.command === "source") {
        // A switch that was not done carries the source asked for, not one reported.
        const reported = result.result === "done" && result.source !== undefined;
        desk.sources.set(projector, reported ? `source ${result.source}` : wordOf(result.result));
        showSources();
    }
}

function keepValues(projector, values) {
    if (!desk.values.has(projector))
        desk.values.set(projector, new Map());
    for (const [value, percent] of Object.entries(values))
        desk.values.get(projector).set(value, percent);
    desk.valuesFrom = projector;
    showValues();
}

const wordOf = (result) => ResultWords[result] || result;

// ---- The results of the presses --------------------------------------------------------------

// One line of the results: a press (or a held button's presses, or a job) and each projector's
// result as it comes.
class TEntry {
    static latest = null;

    constructor(title) {
        this.title = title;
        this.times = 1;
        this.item = element("li", "press");
        this.heading = element("div", "press-title", title);
        this.chips = element("ul", "chips");
        this.note = element("div", "note");
        this.chipOf = new Map();
        this.item.append(this.heading, this.chips, this.note);
        const list = byId("presses");
        list.prepend(this.item);
        while (list.children.length > KeptPresses)
            list.lastElementChild.remove();
        TEntry.latest = this;
        this.changed();
    }

    again() {
        ++this.times;
        this.heading.textContent = `${this.title} ×${this.times}`;
        this.changed();
    }

    result(result) {
        let chip = this.chipOf.get(result.projector);
        if (!chip) {
            chip = element("li");
            this.chipOf.set(result.projector, chip);
            this.chips.append(chip);
        }
        const detail = resultDetail(result);
        chip.textContent = `${result.projector}: ${wordOf(result.result)}${detail ? ` ${detail}` : ""}`;
        chip.className = `chip ${result.result === "done" ? "done" : "failed"}`;
        chip.title = result.reason || "";
        this.changed();
    }

    say(text, failed) {
        this.note.textContent = text;
        this.note.classList.toggle("failed", Boolean(failed));
        this.changed();
    }

    pending(under) {
        this.item.classList.toggle("pending", under);
    }

    changed() {
        if (TEntry.latest !== this)
            return;
        const latest = byId("latest");
        const chips = [...this.chips.children].map((chip) => chip.textContent).join(", ");
        latest.textContent = [this.heading.textContent, chips, this.note.textContent]
            .filter(Boolean).join(" — ");
        latest.hidden = false;
    }
}

// ---- The connection --------------------------------------------------------------------------

let socket = null;
let socketTimer = null;
let reconnectTimer = null;
let reconnectDelay = ReconnectFirst;
let nextId = 1;
const presses = new Map(); // id -> {entry, ended}

function showConnection(text, state) {
    const connection = byId("connection");
    connection.textContent = text;
    connection.dataset.state = state;
}

function showEntry(said) {
    closeSocket();
    byId("remote").hidden = true;
    byId("latest").hidden = true;
    byId("entry").hidden = false;
    byId("code-said").textContent = said || "";
    showConnection("Access code needed", "entry");
    byId("code").focus();
}

function showRemote() {
    byId("entry").hidden = true;
    byId("remote").hidden = false;
    byId("latest").hidden = !TEntry.latest;
}

async function request(method, path, body) {
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), AnswerTime);
    try {
        const options = {method, credentials: "same-origin", cache: "no-store", signal: abort.signal};
        if (body !== undefined) {
            options.headers = {"Content-Type": "application/json"};
            options.body = JSON.stringify(body);
        }
        const answer = await fetch(path, options);
        let json = null;
        try {
            json = await answer.json();
        } catch {
            // An answer without a JSON body says all in its status.
        }
        return {status: answer.status, json, retryAfter: Number(answer.headers.get("Retry-After"))};
    } finally {
        clearTimeout(timer);
    }
}

// Asks whether the session still stands, then opens the socket; a code that is no longer valid
// brings back the code entry.
async function connect() {
    clearTimeout(reconnectTimer);
    reconnectTimer = null;
    showConnection(desk.status ? "Reconnecting…" : "Connecting…", "connecting");
    let answer;
    try {
        answer = await request("GET", "/api/v1/status");
    } catch {
        reconnectLater();
        return;
    }
    if (answer.status === 401)
        showEntry();
    else if (answer.status === 200 && answer.json)
        openSocket(answer.json);
    else if (answer.status === 403)
        showConnection("The desk refuses this address", "refused");
    else
        reconnectLater();
}

function reconnectLater() {
    const wait = reconnectDelay;
    reconnectDelay = Math.min(reconnectDelay * 2, ReconnectLongest);
    showConnection(`Connection lost: reconnecting in ${Math.round(wait / 1000)} s`, "lost");
    reconnectTimer = setTimeout(connect, wait);
}

function openSocket(status) {
    showStatus(status);
    showRemote();
    const scheme = location.protocol === "https:" ? "wss:" : "ws:";
    const opening = new WebSocket(`${scheme}//${location.host}/api/v1/ws`);
    socket = opening;
    socketTimer = setTimeout(() => opening.close(), AnswerTime);
    opening.addEventListener("open", () => {
        clearTimeout(socketTimer);
        reconnectDelay = ReconnectFirst;
        showConnection("Connected", "open");
    });
    opening.addEventListener("message", (event) => takeMessage(event.data));
    opening.addEventListener("close", () => {
        if (socket !== opening)
            return;
        socketClosed();
        reconnectLater();
    });
}

function closeSocket() {
    if (!socket)
        return;
    const closing = socket;
    socketClosed();
    closing.close();
}

// What was under way when the socket closed: each press may have reached the line; none is sent
// again.
function socketClosed() {
    clearTimeout(socketTimer);
    socket = null;
    stopHolding();
    for (const press of presses.values()) {
        press.entry.say("Connection lost before the result came; not sent again", true);
        press.entry.pending(false);
        press.ended = true;
    }
    presses.clear();
}

const isOpen = () => socket !== null && socket.readyState === WebSocket.OPEN;

// Sends one press; its events go to entry. Returns the press, or null when nothing was sent.
function send(fields, entry) {
    if (!isOpen()) {
        entry.say("Not connected: nothing was sent", true);
        return null;
    }
    const id = nextId++;
    const press = {entry, ended: false};
    presses.set(id, press);
    entry.pending(true);
    socket.send(JSON.stringify({id, ...fields}));
    return press;
}

function endPress(id) {
    const press = presses.get(id);
    presses.delete(id);
    press.ended = true;
    press.entry.pending(false);
}

function takeMessage(text) {
    let message;
    try {
        message = JSON.parse(text);
    } catch {
        return;
    }
    if (message.event === "hello" || message.event === "status")
        showStatus(message.status);
    if (message.event === "hello")
        catchUpOnTheJob();
    else if (presses.has(message.id))
        takePressEvent(message);
    else if (message.job !== undefined)
        takeJobEvent(message);
}

function takePressEvent(message) {
    const press = presses.get(message.id);
    const entry = press.entry;
    switch (message.event) {
    case "result":
        entry.result(message.result);
        takeResult(message.result);
        break;
    case "warning":
        entry.say(message.text, true);
        break;
    case "finished":
        if (message.closing && !message.closing.succeeded)
            entry.say(message.closing.outcome || "Did not succeed", true);
        endPress(message.id);
        break;
    case "refused":
        entry.say(`Refused, nothing was sent: ${message.reason}`, true);
        endPress(message.id);
        break;
    case "job":
        desk.jobs.set(message.job, entry);
        showJob(message.job, "Started");
        endPress(message.id);
        break;
    }
}

function takeJobEvent(message) {
    let entry = desk.jobs.get(message.job);
    if (!entry) {
        const running = desk.status && desk.status.running;
        entry = new TEntry(running || `Job ${message.job}`);
        desk.jobs.set(message.job, entry);
    }
    switch (message.event) {
    case "progress":
        entry.say(message.text);
        showJob(message.job, message.text);
        break;
    case "result":
        entry.result(message.result);
        break;
    case "finished":
        entry.say(message.closing ? message.closing.outcome : "Ended",
                  !(message.closing && message.closing.succeeded));
        entry.pending(false);
        desk.jobs.delete(message.job);
        if (desk.runningJob === message.job)
            showJob(null);
        break;
    }
}

// After a reconnection: the job shown may have ended while the connection was lost, its end
// told to nobody; the server tells how it stands.
async function catchUpOnTheJob() {
    const job = desk.runningJob;
    if (job === null)
        return;
    let told;
    try {
        told = await request("GET", `/api/v1/jobs/${job}`);
    } catch {
        return;
    }
    if (desk.runningJob !== job || !told.json || told.json.state === "running")
        return;
    takeJobEvent({job, event: "finished", closing: told.json.closing || null});
}

function showJob(job, progress) {
    desk.runningJob = job;
    byId("job").hidden = job === null;
    byId("job-progress").textContent = job === null ? "" : progress;
}

async function stopJob() {
    if (desk.runningJob === null)
        return;
    try {
        await request("DELETE", `/api/v1/jobs/${desk.runningJob}`);
    } catch {
        // The socket's own close tells of a lost connection.
    }
}

// ---- The buttons -----------------------------------------------------------------------------

const ProjectorCommands = new Set(["key", "beam", "text", "source", "step", "values"]);

// The request of a button: its command with the fields its data attributes name.
function requestOf(button) {
    const fields = {command: button.dataset.command};
    for (const name of ["key", "state", "value", "direction", "set"])
        if (button.dataset[name] !== undefined)
            fields[name] = button.dataset[name];
    if (button.dataset.source !== undefined)
        fields.source = Number(button.dataset.source);
    // A button for every projector names them; the others go to the chosen one.
    if (ProjectorCommands.has(fields.command))
        fields.projector = button.dataset.projector ?? desk.projector;
    return fields;
}

function titleOf(fields) {
    const words = {
        key: () => `key ${fields.key}`,
        beam: () => `beam ${fields.state}`,
        text: () => `text ${fields.state}`,
        source: () => (fields.source === undefined ? "read source" : `select source ${fields.source}`),
        step: () => `${fields.value.replaceAll("-", " ")} ${fields.direction}`,
        values: () => "read values",
        scan: () => "scan",
        "fast-setup": () => `fast setup ${fields.set}`,
        compare: () => `compare ${fields.set}`,
    }[fields.command]();
    if (fields.projector === undefined)
        return words;
    return `${words} → ${fields.projector === "all" ? "all" : `projector ${fields.projector}`}`;
}

function press(fields) {
    const entry = new TEntry(titleOf(fields));
    send(fields, entry);
}

// A button that asks "touch again" first, for what writes into every projector.
function confirmed(button, act) {
    let standing = null;
    const caption = button.textContent;
    button.addEventListener("click", () => {
        if (standing === null) {
            button.textContent = "Touch again";
            button.classList.add("confirming");
            standing = setTimeout(reset, ConfirmTime);
            return;
        }
        reset();
        act();
    });
    function reset() {
        clearTimeout(standing);
        standing = null;
        button.textContent = caption;
        button.classList.remove("confirming");
    }
}

function commandButton(caption, fields, asksFirst) {
    const button = element("button", "", caption);
    button.type = "button";
    if (asksFirst)
        confirmed(button, () => press(fields));
    else
        button.addEventListener("click", () => press(fields));
    return button;
}

// A held button: a touch shorter than the first repeat gives one press when it lifts; held, the
// button presses again 500 ms after the touch and then every 100 ms, each time only once the
// press before has finished, and stops the moment the finger lifts or leaves, or the connection
// drops.
let holding = null;

function hold(button, event) {
    if (event.button !== 0 || holding)
        return;
    // A touch captures its pointer to the button: released, leaving the button ends the hold.
    if (button.hasPointerCapture(event.pointerId))
        button.releasePointerCapture(event.pointerId);
    const fields = requestOf(button);
    holding = {button, pointer: event.pointerId, fields, entry: null, last: null, timer: null};
    button.classList.add("held");
    holding.timer = setTimeout(() => {
        if (!holding)
            return;
        holdingPress();
        holding.timer = setInterval(holdingPress, RepeatInterval);
    }, RepeatDelay);
}

function holdingPress() {
    if (holding.last && !holding.last.ended)
        return;
    if (holding.entry)
        holding.entry.again();
    else
        holding.entry = new TEntry(titleOf(holding.fields));
    holding.last = send(holding.fields, holding.entry);
    if (!holding.last)
        stopHolding();
}

// The finger lifted: a short touch gives its one press now.
function release(event) {
    if (!holding || event.pointerId !== holding.pointer)
        return;
    const short = holding.entry === null;
    const fields = holding.fields;
    stopHolding();
    if (short)
        press(fields);
}

function stopHolding() {
    if (!holding)
        return;
    clearTimeout(holding.timer);
    clearInterval(holding.timer);
    holding.button.classList.remove("held");
    holding = null;
}

function leave(event) {
    if (holding && event.pointerId === holding.pointer)
        stopHolding();
}

function wireButtons() {
    for (const button of document.querySelectorAll("[data-command]")) {
        if (button.hasAttribute("data-repeat")) {
            button.addEventListener("pointerdown", (event) => hold(button, event));
            button.addEventListener("pointerup", release);
            button.addEventListener("pointerleave", leave);
            button.addEventListener("pointercancel", leave);
            button.addEventListener("contextmenu", (event) => event.preventDefault());
            // A keyboard's Enter or space still presses once.
            // Not the keyboard's own repeat: holding goes by the presses' results alone.
            button.addEventListener("keydown", (event) => {
                if (event.repeat)
                    return;
                if (event.key === "Enter" || event.key === " ") {
                    event.preventDefault();
                    press(requestOf(button));
                }
            });
        } else {
            button.addEventListener("click", () => press(requestOf(button)));
        }
    }
    for (const button of document.querySelectorAll("[data-view]"))
        button.addEventListener("click", () => applyView(button.dataset.view));
    byId("job-stop").addEventListener("click", stopJob);
    window.addEventListener("blur", stopHolding);
    document.addEventListener("visibilitychange", () => {
        if (document.hidden)
            stopHolding();
    });
    window.addEventListener("online", () => {
        if (reconnectTimer !== null)
            connect();
    });
}

function makeColourRows() {
    byId("colour-rows").replaceChildren(...ColourValues.map(([value, name]) => {
        const row = element("div", "row colour");
        const down = element("button", "", "−");
        const up = element("button", "", "+");
        for (const [button, direction] of [[down, "down"], [up, "up"]]) {
            button.type = "button";
            button.dataset.command = "step";
            button.dataset.value = value;
            button.dataset.direction = direction;
            button.dataset.repeat = "";
            button.setAttribute("aria-label", `${name} ${direction}`);
        }
        const percent = element("output", "percent", "---");
        percent.id = `percent-${value}`;
        row.append(element("span", "name", name), down, percent, up);
        return row;
    }));
}

// ---- The code entry --------------------------------------------------------------------------

async function openSession(event) {
    event.preventDefault();
    const field = byId("code");
    const said = byId("code-said");
    const code = field.value.trim();
    if (!code)
        return;
    byId("code-open").disabled = true;
    said.textContent = "Opening…";
    let answer;
    try {
        answer = await request("POST", "/api/v1/session", {code});
    } catch {
        answer = null;
    } finally {
        byId("code-open").disabled = false;
    }
    if (answer && answer.status === 200) {
        field.value = "";
        said.textContent = "";
        reconnectDelay = ReconnectFirst;
        connect();
    } else if (answer && answer.status === 401) {
        said.textContent = "This code is not valid.";
        field.select();
    } else if (answer && answer.status === 429) {
        waitBeforeTrying(answer.retryAfter || 1);
    } else {
        said.textContent = answer && answer.json && answer.json.error
            ? `The desk refused: ${answer.json.error}.`
            : "The desk cannot be reached.";
    }
}

// After wrong codes the desk checks the next one only after a while: Open waits as long.
function waitBeforeTrying(seconds) {
    const open = byId("code-open");
    const said = byId("code-said");
    open.disabled = true;
    said.textContent = `Too many wrong codes: wait ${seconds} s.`;
    const waiting = setInterval(() => {
        if (--seconds > 0) {
            said.textContent = `Too many wrong codes: wait ${seconds} s.`;
            return;
        }
        clearInterval(waiting);
        open.disabled = false;
        said.textContent = "Enter the code again.";
    }, 1000);
}

// ---- Start -----------------------------------------------------------------------------------

applyView(keptView());
makeColourRows();
wireButtons();
byId("code-form").addEventListener("submit", openSession);
connect();
