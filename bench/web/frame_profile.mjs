// Where a frame's time goes in the browser: level 1 played at 540x960 on SwiftShader, with
// chromium pinned to some cores (or not), and for a few seconds of play
// - the frames a second, and the time of each animation-frame callback of the page (the game's
//   step in wasm: simulation, draw list, the renderer's GL calls, which WebGL only queues);
// - the processor time of every thread of chromium's processes over those seconds (from
//   /proc), per frame: the page's main thread, the GPU process's threads (the command decoder
//   and SwiftShader's rasteriser threads), the compositor;
// - with --passes, a second run in which the page waits for the GPU at each change of frame
//   buffer (shadow map, the world's target, the window) and after the anti-aliasing pass's
//   one draw into the window, so that each pass's time includes its rasterising: the
//   frame then runs in series and slower, but the shares show which pass costs what.
//
//   node bench/web/frame_profile.mjs [--site build-web/site] [--cores 0,1|all] [--scale 1]
//        [--seconds 6] [--passes yes|no] [--level 0]
import fs from "node:fs";
import path from "node:path";
import { PHONE, launchChromium, parseOptions, phonePage, readState, repoRoot, serveSite, waitUntil } from "../../tests/web/chromium.mjs";

const options = parseOptions(
  process.argv.slice(2),
  { site: path.join(repoRoot, "build-web/site"), cores: "0,1", scale: "1", seconds: "6", passes: "yes", level: "0" },
  "usage: node bench/web/frame_profile.mjs [--site DIR] [--cores 0,1|all] [--scale 1|2|3] [--seconds S] [--passes yes|no] [--level N]"
);
const cores = options.cores === "all" ? null : options.cores;
const scale = Number(options.scale);
const seconds = Number(options.seconds);
if (![1, 2, 3].includes(scale) || !(seconds > 0) || !["yes", "no"].includes(options.passes)) {
  console.error("--scale: 1, 2 or 3; --seconds: more than 0; --passes: yes or no");
  process.exit(2);
}
const WARM_UP_SECONDS = 1.5;

// In the page before its scripts: times every animation-frame callback, and with `passes` cuts
// each frame at its frame-buffer changes, waiting there until the GPU has drawn.
function instrument(passes) {
  const t = { recording: false, callbacks: [], passes: {}, order: [] };
  window.__timing = t;
  const raf = window.requestAnimationFrame.bind(window);
  const START = "the game's step, up to its first pass";
  const WORLD = "main pass (the world, into its own target)";
  const FILTER = "anti-aliasing pass into the window";
  let gl = null, mark = 0, label = START, worldDrawn = false;
  // gl.finish() returns before SwiftShader has drawn; reading a pixel back waits for every
  // command given so far (a depth-only target cannot be read, so this runs once the next
  // frame buffer is bound).
  const pixel = new Uint8Array(4);
  const cut = (next) => {
    if (!gl) return;
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    const now = performance.now();
    if (t.recording) {
      if (!(label in t.passes)) {
        t.passes[label] = 0;
        t.order.push(label);
      }
      t.passes[label] += now - mark;
    }
    mark = now;
    label = next;
  };
  window.requestAnimationFrame = (callback) =>
    raf((now) => {
      const start = performance.now();
      mark = start;
      label = START;
      worldDrawn = false;
      const result = callback(now);
      if (passes) cut("");
      if (t.recording) t.callbacks.push(performance.now() - start);
      return result;
    });
  if (!passes) return;
  const proto = WebGL2RenderingContext.prototype;
  const bind = proto.bindFramebuffer;
  proto.bindFramebuffer = function (target, fb) {
    gl = this;
    if (target !== this.READ_FRAMEBUFFER) {
      // Without anti-aliasing the world is drawn straight into the window, and the UI after it.
      let name = fb ? fb.__kind || "another frame buffer" : worldDrawn ? FILTER : "main pass straight into the window, and the screen UI";
      if (name === WORLD) worldDrawn = true;
      const result = bind.call(this, target, fb);
      if (name !== label) cut(name);
      return result;
    }
    return bind.call(this, target, fb);
  };
  // Tell the world's target from the shadow maps by what is attached to them.
  const attach = proto.framebufferTexture2D;
  proto.framebufferTexture2D = function (target, attachment, textarget, texture, level) {
    const fb = this.getParameter(this.FRAMEBUFFER_BINDING);
    if (fb) fb.__kind = attachment === this.DEPTH_ATTACHMENT ? "shadow pass" : WORLD;
    return attach.call(this, target, attachment, textarget, texture, level);
  };
  for (const draw of ["drawArrays", "drawElements", "drawArraysInstanced", "drawElementsInstanced"]) {
    const original = proto[draw];
    proto[draw] = function (...args) {
      const result = original.apply(this, args);
      if (label === FILTER) cut("screen UI");  // the filter is one draw
      return result;
    };
  }
}

// Processor time (ms) of every thread of `root` and its descendants, by process and thread.
function threadTimes(root) {
  const ticks = 100;  // USER_HZ
  const stat = (file) => {
    try {
      const s = fs.readFileSync(file, "utf8");
      const close = s.lastIndexOf(")");
      const fields = s.slice(close + 2).split(" ");
      return { name: s.slice(s.indexOf("(") + 1, close), ppid: Number(fields[1]), time: (Number(fields[11]) + Number(fields[12])) * (1000 / ticks) };
    } catch {
      return null;
    }
  };
  const children = new Map();
  for (const pid of fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    const s = stat(`/proc/${pid}/stat`);
    if (!s) continue;
    if (!children.has(s.ppid)) children.set(s.ppid, []);
    children.get(s.ppid).push(Number(pid));
  }
  const out = new Map();
  const visit = (pid) => {
    let kind = "browser";
    try {
      // chromium rewrites its processes' command lines, some with spaces between the arguments
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").split(/[\0 ]/);
      const value = (name) => cmd.find((a) => a.startsWith(name))?.slice(name.length);
      if (value("--type=")) kind = value("--type=") + (value("--utility-sub-type=") ? ":" + value("--utility-sub-type=") : "");
    } catch {}
    let tasks = [];
    try {
      tasks = fs.readdirSync(`/proc/${pid}/task`);
    } catch {}
    for (const tid of tasks) {
      const s = stat(`/proc/${pid}/task/${tid}/stat`);
      if (s) out.set(`${pid}/${tid}`, { process: `${kind} ${pid}`, thread: s.name, time: s.time });
    }
    for (const c of children.get(pid) || []) visit(c);
  };
  visit(root);
  return out;
}

async function run(served, passes) {
  const chromium = await launchChromium({ cores });
  try {
    const { page, context, problems } = await phonePage(chromium.browser, { scale });
    await page.evaluateOnNewDocument(instrument, passes);
    await page.goto(served.url + "?level=" + options.level, { waitUntil: "domcontentloaded" });
    await waitUntil(page, (s) => s.game && s.game.phase === "ready", "Tap to start", 120000);
    await page.touchscreen.tap(PHONE.width / 2, PHONE.height / 2);
    await waitUntil(page, (s) => s.probe.gameSeconds >= WARM_UP_SECONDS, "the warm-up", 60000);
    const root = chromium.browser.process().pid;
    await page.evaluate(() => (window.__timing.recording = true));
    const a = await readState(page), before = threadTimes(root), t0 = Date.now();
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const b = await readState(page), after = threadTimes(root), t1 = Date.now();
    const timing = await page.evaluate(() => {
      window.__timing.recording = false;
      return window.__timing;
    });
    await context.close();
    if (problems.length) throw new Error("the page had errors: " + problems.join("; "));
    if (b.game.status && b.game.status.state !== "playing") throw new Error("the level ended while frames were counted");
    const frames = b.game.frames - a.game.frames;
    // Threads of one pool (SwiftShader's workers are Thread<00>, Thread<01>, ...) make one row.
    const pools = new Map();
    for (const [key, t] of after) {
      const spent = t.time - (before.get(key)?.time ?? 0);
      const pool = `${t.process}/${t.thread.replace(/\d+/g, "N")}`;
      if (!pools.has(pool)) pools.set(pool, { process: t.process, thread: t.thread.replace(/\d+/g, "N"), count: 0, perFrame: 0 });
      const row = pools.get(pool);
      row.count += 1;
      row.perFrame += Math.max(spent, 0) / frames;
    }
    const threads = [...pools.values()].filter((t) => t.perFrame > 0);
    threads.sort((x, y) => y.perFrame - x.perFrame);
    return { frames, fps: frames / ((t1 - t0) / 1000), timing, threads, wall: t1 - t0 };
  } finally {
    await chromium.close();
  }
}

const stats = (values) => {
  const s = [...values].sort((x, y) => x - y);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return { mean: s.reduce((x, y) => x + y, 0) / s.length, p50: at(0.5), p95: at(0.95) };
};
const f1 = (n) => n.toFixed(1);

const served = await serveSite(path.resolve(options.site));
try {
  console.log(`level ${options.level}, ${PHONE.width}x${PHONE.height} at pixel ratio ${scale}, cores ${cores ?? "all"}, ${seconds} s\n`);
  const free = await run(served, false);
  const cb = stats(free.timing.callbacks);
  console.log(`frames a second: ${f1(free.fps)} (${free.frames} frames)`);
  console.log(`animation-frame callbacks (the game's step): mean ${f1(cb.mean)} ms, median ${f1(cb.p50)}, 95th percentile ${f1(cb.p95)}\n`);
  console.log("| process | thread (how many) | processor ms a frame |");
  console.log("|---|---|---|");
  let total = 0;
  for (const t of free.threads) total += t.perFrame;
  for (const t of free.threads.filter((t) => t.perFrame >= 0.1)) console.log(`| ${t.process} | ${t.thread}${t.count > 1 ? ` (${t.count})` : ""} | ${f1(t.perFrame)} |`);
  console.log(`| all | | ${f1(total)} |\n`);
  if (options.passes === "yes") {
    const cut = await run(served, true);
    const frames = cut.timing.callbacks.length;
    console.log(`waiting for the GPU at each pass: ${f1(cut.fps)} frames a second; ms a frame, pass by pass:`);
    console.log("| part of the frame | ms a frame | share |");
    console.log("|---|---|---|");
    const sum = cut.timing.order.reduce((x, k) => x + cut.timing.passes[k], 0);
    for (const k of cut.timing.order)
      console.log(`| ${k} | ${f1(cut.timing.passes[k] / frames)} | ${Math.round((100 * cut.timing.passes[k]) / sum)} % |`);
    console.log(`| the frame | ${f1(sum / frames)} | |`);
  }
} finally {
  served.server.close();
  served.server.closeAllConnections();
}
