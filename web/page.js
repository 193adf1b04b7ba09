// The page around the game: sizes the stage, defines the Module the game's script expects,
// shows the loading bar, the start panel with the level's name and any error, and starts the
// game on the first tap. window.botmarch tells tests and tools what happens.
"use strict";

(function () {
  const CONTENT = "/share/botmarch/content/";
  const FONT = "/share/botmarch/fonts/DejaVuSans-Bold.ttf";
  const LEVEL_FILES = { showcase: "levels/showcase.json", legacy: "levels/legacy.json" };
  const PORTRAIT = 9 / 16;    // the stage's shape when the window is wider than a phone
  const WIDEST = 3 / 4;       // the widest window the stage still fills edge to edge
  const GAME_LINE = /^botmarch: /;

  const state = {
    phase: "loading",
    status: null,
    firstFrameMs: null,
    frames: 0,
    errors: [],
    progress: 0,     // 0..1, the loading bar
    readyMs: null,   // ms from navigation start to "Tap to start"
    startMs: null,   // ms from navigation start to the tap
    messages: []     // the game's stderr lines, the latest few
  };
  window.botmarch = state;

  const $ = (id) => document.getElementById(id);
  const canvas = $("canvas");

  // ---- the stage: the whole viewport on a phone, a portrait column on a wide window

  function stageSize() {
    const vw = window.innerWidth, vh = window.innerHeight;
    if (vw <= vh * WIDEST) return { w: vw, h: vh };
    return { w: Math.max(1, Math.round(vh * PORTRAIT)), h: vh };
  }

  function layOut() {
    const { w, h } = stageSize();
    const root = document.documentElement.style;
    root.setProperty("--stage-w", w + "px");
    root.setProperty("--stage-h", h + "px");
    // One unit of the game's 540x960 reference screen, scaled as the game scales its own UI.
    root.setProperty("--u", Math.min(w / 540, h / 960) + "px");
    const sideways = window.innerWidth > window.innerHeight && matchMedia("(pointer: coarse)").matches;
    $("turn").hidden = !sideways;
  }
  layOut();
  window.addEventListener("resize", layOut);
  window.addEventListener("orientationchange", layOut);

  // No scrolling, zooming, pull-to-refresh, long-press menus or double-tap zoom, even where
  // touch-action is not honoured.
  const stop = (e) => e.preventDefault();
  document.addEventListener("touchmove", stop, { passive: false });
  document.addEventListener("gesturestart", stop);
  document.addEventListener("contextmenu", stop);
  document.addEventListener("dblclick", stop);
  document.addEventListener("selectstart", (e) => {
    if (!e.target.closest || !e.target.closest(".panel-message")) e.preventDefault();
  });

  // ---- errors: kept in window.botmarch.errors, the first one shown on the page

  const NO_SUCH_LEVEL = "No such level";
  let noSuchLevel = false;

  function fail(message, heading) {
    const text = String(message || "unknown error");
    if (state.errors.includes(text)) return;
    state.errors.push(text);
    console.error("botmarch page: " + text);
    if (state.errors.length > 1) return;
    state.phase = "error";
    document.body.classList.remove("running");
    $("loading").hidden = true;
    $("start").hidden = true;
    $("failure-title").textContent = heading || "The game stopped";
    // A level that does not exist: offer the first one instead of the same page again.
    noSuchLevel = heading === NO_SUCH_LEVEL;
    $("failure-button").textContent = noSuchLevel ? "PLAY LEVEL 1" : "TRY AGAIN";
    $("failure-button").className = "big-button " + (noSuchLevel ? "green" : "red");
    $("failure-text").textContent = text;
    $("failure").hidden = false;
    for (const id of ["scenery", "logo"]) $(id).hidden = false;
  }

  const loadingHeading = () => (state.phase === "loading" ? "The game could not load" : undefined);

  function describe(thing) {
    if (thing === undefined || thing === null) return "unknown error";
    if (thing instanceof Error) return thing.message || String(thing);
    if (typeof thing === "object" && "message" in thing) return String(thing.message);
    return String(thing);
  }

  // The data package throws "Not Found : <url>" (the server's answer) or "NetworkError for:
  // <file>" (no answer) when the data does not arrive.
  function downloadError(text) {
    const answered = /^(.*) : (\S+)$/.exec(text);
    if (answered) return `${answered[2].split("/").pop()} did not arrive (${answered[1] || "no answer"}).`;
    const silent = /^NetworkError for: (.+)$/.exec(text);
    if (silent) return `${silent[1].split("/").pop()} did not arrive (no answer from the server).`;
    return text;
  }

  window.addEventListener("error", (e) => {
    if (e.target && e.target !== window && e.target.tagName) return;   // a resource: reported where it loads
    const text = describe(e.error || e.message).replace(/^Uncaught (Error: )?/, "");
    fail(state.phase === "loading" ? downloadError(text) : text, loadingHeading());
  });
  window.addEventListener("unhandledrejection", (e) => fail(describe(e.reason), loadingHeading()));
  canvas.addEventListener("webglcontextlost", (e) => {
    e.preventDefault();
    fail("The browser took the graphics away from the game. Reload the page to play on.");
  });

  // ---- the command line, from the query string

  function commandLine() {
    const value = new URLSearchParams(location.search).get("level");
    if (value === null) return { args: [], index: 0 };
    if (Object.prototype.hasOwnProperty.call(LEVEL_FILES, value)) return { args: ["--level-file", CONTENT + LEVEL_FILES[value]], index: -1, file: LEVEL_FILES[value] };
    if (/^[0-9]{1,4}$/.test(value)) {
      const index = Number(value);
      return { args: ["--level", String(index)], index };
    }
    return { error: `"${value}" is not a level: use ?level= with a number from 0, "showcase" or "legacy".` };
  }

  // The level's title as the game shows it: "Level 4: Gate run" for a level of the list, the
  // name alone for a level file outside it.
  function title(index, name) {
    if (index < 0) return name;
    const t = "Level " + (index + 1);
    return name ? t + ": " + name : t;
  }

  function fileSystem() {
    return Module.FS || window.FS;
  }

  function readJson(path) {
    let text;
    try {
      text = fileSystem().readFile(path, { encoding: "utf8" });
    } catch (e) {
      throw new Error(`The game's data has no ${path}.`);
    }
    try {
      return JSON.parse(text);
    } catch (e) {
      throw new Error(`${path} is not valid JSON: ${e.message}`);
    }
  }

  // Finds the level the query asks for in the game's data, or says why it cannot be played.
  function levelTitle(line) {
    let file = line.file;
    if (!file) {
      const project = readJson(CONTENT + "project.json");
      const levels = project && Array.isArray(project.levels) ? project.levels : null;
      if (!levels) throw new Error(`${CONTENT}project.json has no "levels" list.`);
      if (line.index >= levels.length) {
        const missing = new Error(`There is no level ${line.index}: the game has levels 0 to ${levels.length - 1}.`);
        missing.heading = NO_SUCH_LEVEL;
        throw missing;
      }
      file = levels[line.index];
    }
    const level = readJson(CONTENT + file);
    const name = level && typeof level.name === "string" ? level.name : "";
    return title(line.index, name);
  }

  // The game's font, out of its own data, for the start panel.
  function useGameFont() {
    if (typeof FontFace === "undefined") return;
    try {
      const bytes = fileSystem().readFile(FONT);
      const face = new FontFace("BotmarchGame", bytes, { weight: "700" });
      face.load().then(() => document.fonts.add(face), () => {});
    } catch (e) {
      // The device's own face (or the fallback) stays; the game reports a missing font itself.
    }
  }

  // ---- loading: the bar counts the bytes of the data and the wasm as they arrive, then the
  // run dependencies (compiling, unpacking) that are left

  const download = { data: [0, 0], wasm: [0, 0] };   // [loaded, total] bytes
  let dependencies = 0, dependenciesDone = 0;

  function showProgress() {
    const loaded = download.data[0] + download.wasm[0];
    const total = download.data[1] + download.wasm[1];
    const bytes = total ? Math.min(1, loaded / total) : 0;
    const deps = dependencies ? dependenciesDone / dependencies : 0;
    const p = Math.max(state.progress, Math.min(1, 0.9 * bytes + 0.1 * deps));
    state.progress = p;
    const percent = Math.round(p * 100);
    document.querySelector(".meter-fill").style.width = percent + "%";
    document.querySelector(".meter").setAttribute("aria-valuenow", String(percent));
    const mb = (n) => (n / 1048576).toFixed(1);
    $("load-label").textContent = total ? `Loading ${mb(loaded)} / ${mb(total)} MB \u00b7` : "Loading";
    $("load-percent").textContent = percent + "%";
  }

  // The wasm, compiled while it downloads (as the runtime would), its bytes counted on the way.
  function instantiateWasm(imports, receive) {
    fetch("botmarch.wasm", { credentials: "same-origin" })
      .then((response) => {
        if (!response.ok) throw new Error(`botmarch.wasm did not arrive (${response.status} ${response.statusText}).`);
        download.wasm[1] = Number(response.headers.get("Content-Length")) || 0;
        const streaming = typeof WebAssembly.instantiateStreaming === "function" &&
          (response.headers.get("Content-Type") || "").startsWith("application/wasm");
        let counted = response;
        if (response.body && typeof TransformStream === "function") {
          const counter = new TransformStream({
            transform(chunk, out) {
              download.wasm[0] += chunk.byteLength;
              showProgress();
              out.enqueue(chunk);
            }
          });
          counted = new Response(response.body.pipeThrough(counter), { headers: { "Content-Type": "application/wasm" } });
        }
        if (streaming) return WebAssembly.instantiateStreaming(counted, imports);
        return counted.arrayBuffer().then((bytes) => WebAssembly.instantiate(bytes, imports));
      })
      .then((result) => receive(result.instance, result.module))
      .catch((e) => fail(describe(e), "The game could not load"));
    return {};   // the exports come later, through receive
  }

  // ---- the start

  let line = null;

  function ready() {
    if (state.phase !== "loading") return;
    let name;
    try {
      name = levelTitle(line);
    } catch (e) {
      fail(describe(e), e.heading || "The game could not load");
      return;
    }
    useGameFont();
    state.progress = 1;
    showProgress();
    $("level-name").textContent = name;
    document.title = name ? "botmarch \u2013 " + name : "botmarch";
    $("loading").hidden = true;
    $("start").hidden = false;
    state.phase = "ready";
    state.readyMs = performance.now();
  }

  function resumeAudio() {
    const sdl = Module.SDL2;
    const context = sdl && sdl.audioContext;
    if (context && context.state === "suspended" && context.resume) context.resume().catch(() => {});
  }

  function start(e) {
    if (state.phase !== "ready") return;
    if (e && e.cancelable) e.preventDefault();
    state.phase = "running";
    state.startMs = performance.now();
    $("start").hidden = true;   // the scenery stays until the game's first frame replaces it
    const { w, h } = stageSize();
    const args = line.args.concat(["--size", Math.round(w) + "x" + Math.round(h)]);
    const main = Module.callMain || window.callMain;
    try {
      main(args);
    } catch (err) {
      // exit() and the main loop's unwinding come back as throws that the runtime handles
      // itself; anything that reaches here is a real failure.
      fail(describe(err));
    }
    resumeAudio();   // opened by the game just now, inside the gesture: allowed to sound
    canvas.focus({ preventScroll: true });
  }

  for (const type of ["pointerdown", "touchstart"])
    document.addEventListener(type, (e) => {
      if (state.phase === "ready") start(e);
      else resumeAudio();
    }, { passive: false });
  window.addEventListener("keydown", (e) => {
    if (state.phase === "ready") start(e);
    else resumeAudio();
  });
  $("failure-button").addEventListener("click", () => {
    if (noSuchLevel) location.search = "";
    else location.reload();
  });

  let overlaysHidden = false;
  function hideOverlays() {
    if (overlaysHidden) return;
    overlaysHidden = true;
    document.body.classList.add("running");
    setTimeout(() => {
      if (state.phase !== "running") return;
      for (const id of ["scenery", "logo", "loading", "start"]) $(id).hidden = true;
    }, 400);
  }

  // ---- the Module the game's script reads

  let lastGameLine = "";

  window.Module = {
    canvas,
    noInitialRun: true,
    instantiateWasm,
    setStatus(text) {
      // The data package reports "Downloading data... (loaded/total)".
      const m = /\((\d+)\/(\d+)\)/.exec(text || "");
      if (m) download.data = [Number(m[1]), Number(m[2])];
      showProgress();
    },
    monitorRunDependencies(left) {
      dependencies = Math.max(dependencies, left);
      dependenciesDone = dependencies - left;
      showProgress();
    },
    onRuntimeInitialized() {
      // The data is in, the wasm compiled: the game can start on the first tap.
      ready();
    },
    print(text) {
      console.log(text);
    },
    printErr(text) {
      console.warn(text);
      state.messages.push(text);
      if (state.messages.length > 50) state.messages.shift();
      if (GAME_LINE.test(text)) lastGameLine = text.replace(GAME_LINE, "");
    },
    // Every way the program ends comes through here: exit() with its status, or an error
    // thrown out of the game.
    quit(status, thrown) {
      const exited = thrown && thrown.name === "ExitStatus";
      if (!exited) fail(describe(thrown));
      else if (status !== 0) fail(lastGameLine || `It ended with exit status ${status}.`);
      throw thrown;
    },
    onAbort(what) {
      fail(lastGameLine || describe(what), loadingHeading());
    },
    onGameStatus(status) {
      state.status = status;
    },
    onFirstFrame() {
      if (state.firstFrameMs !== null) return;
      state.firstFrameMs = performance.now();
      hideOverlays();
    },
    postMainLoop() {
      state.frames += 1;
      if (state.frames === 1) hideOverlays();
    }
  };

  line = commandLine();
  if (line.error) {
    fail(line.error, NO_SUCH_LEVEL);
    return;
  }

  const script = document.createElement("script");
  script.src = "botmarch.js";
  script.async = true;
  script.onerror = () => fail("botmarch.js did not arrive. Check the connection and try again.", "The game could not load");
  document.body.appendChild(script);
})();
