// What the browser test and the browser benchmark share: puppeteer-core from the build folder,
// Debian's chromium started headless with WebGL2 on SwiftShader and Web Audio, the site served on
// 127.0.0.1, and a phone-sized page with probes for audio output and animation frames.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { startServer } from "../../web/serve.mjs";

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const PHONE = { width: 540, height: 960 };

// Options of the form --name value; anything unknown is an error.
export function parseOptions(argv, defaults, usage) {
  const options = { ...defaults };
  for (let i = 0; i < argv.length; i += 2) {
    const key = argv[i].startsWith("--") ? argv[i].slice(2) : null;
    if (!key || !(key in defaults) || i + 1 >= argv.length) {
      console.error(usage);
      process.exit(2);
    }
    options[key] = argv[i + 1];
  }
  return options;
}

export function loadPuppeteer() {
  const prefix = path.join(repoRoot, "build-web", "npm");
  const require = createRequire(path.join(prefix, "node_modules", "noop.js"));
  try {
    return require("puppeteer-core");
  } catch (e) {
    throw new Error(`puppeteer-core is not installed in ${prefix} (run tests/web/install.sh): ${e.message}`);
  }
}

function findChromium() {
  if (process.env.BOTMARCH_CHROMIUM) return process.env.BOTMARCH_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    const candidate = path.join(dir, "chromium");
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {}
  }
  throw new Error("no chromium: install Debian's chromium or name it in BOTMARCH_CHROMIUM");
}

// Chromium, headless but with WebGL2 (SwiftShader) and Web Audio; `cores` ("0,1") pins it and
// every process it starts to those CPUs.
export async function launchChromium({ cores = null } = {}) {
  const puppeteer = loadPuppeteer();
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "botmarch-chromium-"));
  let executablePath = findChromium();
  if (cores) {
    execFileSync("taskset", ["--version"], { stdio: "ignore" });
    const wrapper = path.join(scratch, "chromium-pinned");
    fs.writeFileSync(wrapper, `#!/bin/sh\nexec taskset -c ${cores} "${executablePath}" "$@"\n`, { mode: 0o755 });
    executablePath = wrapper;
  }
  // headless: true below passes --headless=new (the mode that keeps WebGL); its --mute-audio
  // is left out so that Web Audio runs as it does on a phone.
  const args = [
    "--no-first-run", "--disable-background-networking", "--disable-component-update",
    "--disable-sync", "--disable-quic", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    "--autoplay-policy=no-user-gesture-required"
  ];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const userDataDir = path.join(scratch, "profile");
  fs.mkdirSync(userDataDir);
  const browser = await puppeteer.launch({
    executablePath,
    headless: true,
    args,
    userDataDir,
    ignoreDefaultArgs: ["--mute-audio"],
    protocolTimeout: 120000
  });
  return {
    browser,
    async close() {
      await browser.close().catch(() => {});
      fs.rmSync(scratch, { recursive: true, force: true });
    }
  };
}

export async function serveSite(site) {
  if (!fs.existsSync(path.join(site, "index.html")) || !fs.existsSync(path.join(site, "botmarch.js")))
    throw new Error(`${site} holds no browser build (index.html, botmarch.js): build it with scripts/web.sh`);
  return startServer(site, 0);
}

// Runs in the page before any of its scripts: counts animation frames, the seconds the game's
// clock has run (frame times capped at 0.1 s, as the game caps them) and the non-zero samples
// that reach the speakers through any ScriptProcessorNode (SDL's Web Audio output).
function probe() {
  const p = { rafs: 0, gameSeconds: 0, lastFrameAt: null, processors: 0, audioCallbacks: 0, nonZeroSamples: 0 };
  window.__probe = p;
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) =>
    raf((now) => {
      p.rafs += 1;
      const game = window.botmarch;
      if (game && game.firstFrameMs !== null) {
        if (p.lastFrameAt !== null) p.gameSeconds += Math.min(now - p.lastFrameAt, 100) / 1000;
        p.lastFrameAt = now;
      }
      return callback(now);
    });
  const make = AudioContext.prototype.createScriptProcessor;
  AudioContext.prototype.createScriptProcessor = function (...a) {
    p.processors += 1;
    return make.apply(this, a);
  };
  const handler = Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype, "onaudioprocess");
  Object.defineProperty(ScriptProcessorNode.prototype, "onaudioprocess", {
    configurable: true,
    get() {
      return handler.get.call(this);
    },
    set(fn) {
      handler.set.call(this, typeof fn !== "function" ? fn : function (event) {
        const result = fn.call(this, event);
        p.audioCallbacks += 1;
        const out = event.outputBuffer;
        for (let c = 0; c < out.numberOfChannels; c++) {
          const data = out.getChannelData(c);
          for (let i = 0; i < data.length; i++) if (data[i] !== 0) p.nonZeroSamples += 1;
        }
        return result;
      });
    }
  });
}

// A new page in its own browser context (no cache, no compiled wasm kept from an earlier load),
// set up as a portrait phone with a touch screen. Page errors and console errors are collected.
export async function phonePage(browser, { scale = 1 } = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ ...PHONE, deviceScaleFactor: scale, hasTouch: true, isMobile: true });
  await page.evaluateOnNewDocument(probe);
  const problems = [];
  page.on("pageerror", (e) => problems.push("page error: " + (e.message || e)));
  page.on("console", (m) => {
    if (m.type() === "error") problems.push(`console error: ${m.text()} (${m.location()?.url || "page"})`);
  });
  page.on("requestfailed", (r) => problems.push(`request failed: ${r.url()} (${r.failure()?.errorText})`));
  return { page, context, problems };
}

// What the page and the probe say now.
export function readState(page) {
  return page.evaluate(() => ({ game: window.botmarch ? JSON.parse(JSON.stringify(window.botmarch)) : null, probe: { ...window.__probe } }));
}

// Polls until `test(state)` holds; throws `what` with the last state after `limitMs` (a guard
// against a hung page, not a measure of speed).
export async function waitUntil(page, test, what, limitMs = 120000, everyMs = 50) {
  const until = Date.now() + limitMs;
  for (;;) {
    const state = await readState(page);
    if (test(state)) return state;
    if (state.game && state.game.phase === "error") throw new Error(`${what}: the page shows an error: ${state.game.errors.join("; ")}`);
    if (Date.now() > until) throw new Error(`${what}: not within ${limitMs / 1000} s (page: ${JSON.stringify(state.game)})`);
    await new Promise((r) => setTimeout(r, everyMs));
  }
}

export function median(values) {
  const s = [...values].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}
