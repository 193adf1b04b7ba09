// The browser build's figures: download sizes (raw and gzip -9), the time from navigation to the
// first frame (median of fresh page loads, each in a new browser context so nothing is cached)
// and the frames a second while level 1 plays at 540x960 on SwiftShader, with chromium on every
// core, pinned to two, and at a phone's pixel ratio of 2. Prints Markdown tables (docs/browser.md
// keeps the latest).
//
//   node bench/web/browser_bench.mjs [--site build-web/site] [--loads 5] [--seconds 10]
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { PHONE, launchChromium, median, parseOptions, phonePage, readState, repoRoot, serveSite, waitUntil } from "../../tests/web/chromium.mjs";

const options = parseOptions(
  process.argv.slice(2),
  { site: path.join(repoRoot, "build-web/site"), loads: "5", seconds: "10" },
  "usage: node bench/web/browser_bench.mjs [--site DIR] [--loads N] [--seconds S]"
);
const site = path.resolve(options.site);
const loads = Number(options.loads);
const seconds = Number(options.seconds);
if (!(loads >= 1 && seconds > 0)) {
  console.error("--loads: at least 1; --seconds: more than 0");
  process.exit(2);
}
const CONFIGS = [
  { name: "every core", cores: null, scale: 1 },
  { name: "2 cores (taskset -c 0,1)", cores: "0,1", scale: 1 },
  { name: "every core, pixel ratio 2 (1080x1920)", cores: null, scale: 2 }
];
const WARM_UP_SECONDS = 1;   // the first second of play (shaders compiling, the title) is left out

const mb = (n) => (n >= 1048576 ? (n / 1048576).toFixed(2) + " MB" : (n / 1024).toFixed(1) + " KB");
const ms = (n) => Math.round(n) + " ms";

function sizes() {
  const groups = [
    ["botmarch.wasm", ["botmarch.wasm"]],
    ["botmarch.js", ["botmarch.js"]],
    ["botmarch.data", ["botmarch.data"]],
    ["the page (index.html, page.js, page.css)", ["index.html", "page.js", "page.css"]]
  ];
  return groups.map(([name, files]) => {
    let raw = 0, gz = 0;
    for (const f of files) {
      const bytes = fs.readFileSync(path.join(site, f));
      raw += bytes.length;
      gz += zlib.gzipSync(bytes, { level: 9 }).length;
    }
    return { name, raw, gz };
  });
}

async function startLevel(browser, url, scale) {
  const { page, context, problems } = await phonePage(browser, { scale });
  await page.goto(url, { waitUntil: "domcontentloaded" });
  await waitUntil(page, (s) => s.game && s.game.phase === "ready", "Tap to start", 120000, 5);
  await page.touchscreen.tap(PHONE.width / 2, PHONE.height / 2);
  const started = await waitUntil(page, (s) => s.game.firstFrameMs !== null, "the first frame", 60000, 5);
  return { page, context, problems, started };
}

async function measure(config, url) {
  const chromium = await launchChromium({ cores: config.cores });
  try {
    const version = await chromium.browser.version();
    const firstFrames = [];
    for (let i = 0; i < loads; i++) {
      const { context, problems, started } = await startLevel(chromium.browser, url, config.scale);
      const g = started.game;
      firstFrames.push({ first: g.firstFrameMs, ready: g.readyMs, tapToFirst: g.firstFrameMs - g.startMs });
      await context.close();
      if (problems.length) throw new Error("the page had errors: " + problems.join("; "));
    }
    const { page, context } = await startLevel(chromium.browser, url, config.scale);
    await waitUntil(page, (s) => s.probe.gameSeconds >= WARM_UP_SECONDS, "the warm-up", 60000);
    const clock = () => page.evaluate(() => performance.now());
    const a = await readState(page), t0 = await clock();
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const b = await readState(page), t1 = await clock();
    await context.close();
    const elapsed = (t1 - t0) / 1000;
    if (b.game.status && b.game.status.state !== "playing") throw new Error("the level ended while frames were counted");
    return {
      version,
      firstFrame: median(firstFrames.map((f) => f.first)),
      ready: median(firstFrames.map((f) => f.ready)),
      tapToFirst: median(firstFrames.map((f) => f.tapToFirst)),
      firstFrames,
      fps: (b.game.frames - a.game.frames) / elapsed,
      rafs: (b.probe.rafs - a.probe.rafs) / elapsed
    };
  } finally {
    await chromium.close();
  }
}

const served = await serveSite(site);
const url = served.url + "?level=0";
const measured = [];
try {
  for (const config of CONFIGS) measured.push(await measure(config, url));
} finally {
  served.server.close();
  served.server.closeAllConnections();
}

const cpus = os.cpus();
console.log(`machine: ${cpus.length} x ${cpus[0]?.model.trim()}, ${os.platform()} ${os.release()}, node ${process.version}, ${measured[0].version}`);
console.log(`site: ${site}\n`);

console.log("| file | size | gzip -9 |");
console.log("|---|---|---|");
for (const s of sizes()) console.log(`| ${s.name} | ${mb(s.raw)} | ${mb(s.gz)} |`);
console.log("");

console.log(`| ${["figure", ...CONFIGS.map((c) => c.name)].join(" | ")} |`);
console.log(`|${"---|".repeat(CONFIGS.length + 1)}`);
const rows = [
  [`navigation to first frame, median of ${loads} loads`, (m) => ms(m.firstFrame)],
  ["  of which navigation to \"Tap to start\"", (m) => ms(m.ready)],
  ["  of which tap to first frame", (m) => ms(m.tapToFirst)],
  [`frames a second in play (level 1, ${seconds} s)`, (m) => m.fps.toFixed(1)],
  ["animation frames a second of the page", (m) => m.rafs.toFixed(1)]
];
for (const [name, cell] of rows) console.log(`| ${name} | ${measured.map(cell).join(" | ")} |`);
console.log("");
for (const [i, m] of measured.entries())
  console.log(`first frames, ${CONFIGS[i].name}: ${m.firstFrames.map((f) => ms(f.first)).join(", ")}`);
