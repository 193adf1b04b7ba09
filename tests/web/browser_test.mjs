// The browser build played as a phone plays it: chromium as a 540x960 touch screen opens the
// page, waits for "Tap to start", taps, steers level 1 with a finger to its end and checks that
// the level was won, that the drags steered the army, that the canvas is drawn at the device
// pixel ratio, that the page neither scrolled nor zoomed, that Web Audio produced sound and that
// nothing went wrong on the page.
// Then it checks the page's message for a bad query, a failed download and the game's own error.
// Screenshots of the loading bar, the start panel, the play, the outcome and each error go to
// --screens.
//
//   node tests/web/browser_test.mjs [--site build-web/site] [--screens build-web/screens] [--scale 1]
//
// Exit status 0 when every check held, 1 naming the checks that failed, 2 for a wrong command line.
import fs from "node:fs";
import path from "node:path";
import { PHONE, launchChromium, parseOptions, phonePage, readState, repoRoot, serveSite, waitUntil } from "./chromium.mjs";

const options = parseOptions(
  process.argv.slice(2),
  { site: path.join(repoRoot, "build-web/site"), screens: path.join(repoRoot, "build-web/screens"), scale: "1" },
  "usage: node tests/web/browser_test.mjs [--site DIR] [--screens DIR] [--scale 1|2|3]"
);
const scale = Number(options.scale);
if (![1, 2, 3].includes(scale)) {
  console.error("--scale: the device pixel ratio, 1, 2 or 3");
  process.exit(2);
}

// Level 1, steered by the game's clock (seconds, joystick value): right into the first wall's x3
// gate and on through the second wall's +45, left into the third wall's x2 gate, right again past
// the spikes. It wins with about 250 robots at any frame rate from 10 to 80 a second.
const STEERING = [[0.5, 1], [2, 0], [30, -1], [32, 0], [38, 1], [39, 0]];
// What those drags must have done: the robots at `from` s against the most seen up to `to` s.
// Unsteered, the army passes the first wall between its gates (no change) and takes the third
// wall's /2 gate.
const STEERING_CHECKS = [
  { what: "the drag to the right took the first wall's x3 gate", from: 0, to: 12, factor: 2.5 },
  { what: "the drag to the left took the third wall's x2 gate", from: 29, to: 40, factor: 1.7 }
];
// The floating joystick: where the finger goes down, and how far a full push is (its radius is
// 90 points of the 540-wide screen; a little more clamps to full).
const FINGER = { x: PHONE.width / 2, y: PHONE.height * 0.73, fullPush: 110 };
const LOADING_SECONDS = 3;   // the download is slowed to about this long to catch the loading bar
// What the page must show when it cannot play: the query, a download or the game itself fails.
// `data` rewrites the data file on its way (one text swapped for another of the same length:
// here a template of the army that names a component type no one knows).
const ERROR_CASES = [
  { what: "a level value that is no level", shot: "5-bad-level.png", query: "?level=abc", shows: /"abc" is not a level/ },
  { what: "a level value that only an object's prototype has", query: "?level=constructor", shows: /"constructor" is not a level/ },
  { what: "a level past the list", shot: "6-past-the-list.png", query: "?level=99", shows: /There is no level 99: the game has levels 0 to \d+/ },
  { what: "a data file that did not arrive", shot: "7-no-data.png", query: "?level=0", data: null, shows: /botmarch\.data/ },
  {
    what: "the game's own message when it cannot load the level",
    shot: "8-game-error.png",
    query: "?level=0",
    data: ['"type": "PlayerRobot"', '"type": "PlayerRobXt"'],
    tap: true,
    shows: /army\.json.*unknown component type "PlayerRobXt"/
  }
];

function joystickAt(seconds) {
  let value = 0;
  for (const [t, v] of STEERING) if (seconds >= t) value = v;
  return value;
}

const results = [];
function check(what, ok, detail = "") {
  results.push({ what, ok: Boolean(ok), detail });
}

async function showsError(browser, c, screens) {
  const { page, context } = await phonePage(browser, { scale });
  try {
    if (c.data !== undefined) {
      const served = c.data && fs.readFileSync(path.join(options.site, "botmarch.data"));
      if (served && served.indexOf(c.data[0]) < 0) throw new Error(`the data holds no ${c.data[0]}`);
      await page.setRequestInterception(true);
      page.on("request", (r) => {
        if (!r.url().endsWith("/botmarch.data")) return r.continue();
        if (!served) return r.respond({ status: 404, contentType: "text/plain", body: "not found" });
        const body = Buffer.from(served.toString("latin1").replace(c.data[0], c.data[1]), "latin1");
        return r.respond({ status: 200, contentType: "application/octet-stream", body });
      });
    }
    await page.goto(serverUrl + c.query, { waitUntil: "domcontentloaded" });
    if (c.tap) {
      await waitUntil(page, (s) => s.game.phase === "ready", "Tap to start");
      await page.touchscreen.tap(PHONE.width / 2, PHONE.height / 2);
    }
    const s = await waitUntil(page, (s) => s.game && s.game.phase === "error", "the error", 60000);
    const panel = await page.$eval("#failure", (e) => (e.hidden ? "" : e.querySelector("#failure-text").textContent));
    await new Promise((r) => setTimeout(r, 400));   // the panel's pop-in
    if (c.shot) await page.screenshot({ path: path.join(screens, c.shot) });
    check(`the page shows ${c.what}`, c.shows.test(s.game.errors[0]) && panel === s.game.errors[0],
      `errors ${JSON.stringify(s.game.errors)}, panel "${panel}"`);
  } catch (e) {
    check(`the page shows ${c.what}`, false, e.message);
  } finally {
    await context.close();
  }
}

async function play(page, screens) {
  const shot = (name) => page.screenshot({ path: path.join(screens, name) });
  const site = options.site;
  const bytes = ["botmarch.js", "botmarch.wasm", "botmarch.data"].reduce((n, f) => n + fs.statSync(path.join(site, f)).size, 0);
  const rate = Math.max(64 * 1024, Math.round(bytes / LOADING_SECONDS));
  await page.emulateNetworkConditions({ download: rate, upload: rate, latency: 20 });

  await page.goto(serverUrl + "?level=0", { waitUntil: "domcontentloaded" });
  await waitUntil(page, (s) => s.game && (s.game.progress >= 0.25 || s.game.phase !== "loading"), "the loading bar");
  await shot("1-loading.png");

  const ready = await waitUntil(page, (s) => s.game.phase === "ready", "Tap to start");
  await page.emulateNetworkConditions(null);
  const startTitle = await page.$eval("#level-name", (e) => e.textContent);
  await new Promise((r) => setTimeout(r, 400));   // the panel's pop-in
  await shot("2-start.png");
  check("the page was ready with nothing playing yet", ready.game.status === null && ready.game.frames === 0);

  await page.touchscreen.tap(PHONE.width / 2, PHONE.height / 2);
  const started = await waitUntil(page, (s) => s.game.firstFrameMs !== null && s.game.status !== null, "the first frame");

  // Play: the finger goes down once and moves to each push of the steering in turn.
  const samples = [];
  let pushed = null, down = false, playingShot = false, last = started;
  for (const limit = Date.now() + 240000; ; ) {
    last = await readState(page);
    const { gameSeconds } = last.probe;
    if (last.game.status) samples.push({ t: gameSeconds, robots: last.game.status.robots });
    if (last.game.phase === "error" || (last.game.status && last.game.status.state !== "playing")) break;
    if (Date.now() > limit) break;
    const push = joystickAt(gameSeconds);
    if (!down && gameSeconds >= STEERING[0][0]) {
      await page.touchscreen.touchStart(FINGER.x, FINGER.y);
      down = true;
    }
    if (down && push !== pushed) {
      await page.touchscreen.touchMove(FINGER.x + push * FINGER.fullPush, FINGER.y);
      pushed = push;
    }
    if (!playingShot && gameSeconds >= 8) {
      await shot("3-playing.png");
      playingShot = true;
    }
    await new Promise((r) => setTimeout(r, 40));
  }
  if (down) await page.touchscreen.touchEnd();
  const status = last.game.status || {};
  const endedAt = last.probe.gameSeconds;
  if (status.state === "won" || status.state === "failed") {
    await waitUntil(page, (s) => s.probe.gameSeconds >= endedAt + 3, "the outcome's panel", 60000);
    await shot("4-outcome.png");
  }

  check("level 1 played to its end", status.state === "won" || status.state === "failed",
    `state ${status.state} after ${endedAt.toFixed(1)} s of play`);
  check("level 1, steered, was won", status.state === "won", `${status.state} with ${status.robots} robots`);
  check("the game played the level the query named", status.level === 0, `level ${status.level}`);
  check("the start panel named the level as the game does", startTitle === status.title,
    `panel "${startTitle}", game "${status.title}"`);
  for (const c of STEERING_CHECKS) {
    const before = samples.filter((s) => s.t <= c.from).pop() || samples[0];
    const most = Math.max(...samples.filter((s) => s.t > c.from && s.t <= c.to).map((s) => s.robots));
    check(c.what, most >= before.robots * c.factor, `${before.robots} robots at ${c.from} s, at most ${most} by ${c.to} s`);
  }
  const canvas = await page.$eval("#canvas", (c) => {
    const box = c.getBoundingClientRect();
    return { width: c.width, height: c.height, cssWidth: box.width, cssHeight: box.height, dpr: devicePixelRatio };
  });
  check("the canvas filled the screen at the device pixel ratio",
    canvas.cssWidth === PHONE.width && canvas.cssHeight === PHONE.height &&
      Math.abs(canvas.width - canvas.cssWidth * canvas.dpr) <= 1 && Math.abs(canvas.height - canvas.cssHeight * canvas.dpr) <= 1,
    `${canvas.width}x${canvas.height} pixels for ${canvas.cssWidth}x${canvas.cssHeight} points at ${canvas.dpr}`);
  const view = await page.evaluate(() => ({
    x: scrollX, y: scrollY, zoom: visualViewport ? visualViewport.scale : 1,
    width: document.scrollingElement.scrollWidth, height: document.scrollingElement.scrollHeight
  }));
  check("the drags neither scrolled nor zoomed the page",
    view.x === 0 && view.y === 0 && view.zoom === 1 && view.width <= PHONE.width && view.height <= PHONE.height,
    `scrolled to ${view.x},${view.y}, zoom ${view.zoom}, ${view.width}x${view.height} to scroll`);
  const final = await readState(page);
  check("Web Audio played sound", final.probe.processors > 0 && final.probe.nonZeroSamples > 0,
    `${final.probe.processors} script processors, ${final.probe.audioCallbacks} callbacks, ${final.probe.nonZeroSamples} non-zero samples`);
  check("the page kept no errors", final.game.errors.length === 0, final.game.errors.join("; "));
  check("frames were counted", final.game.frames > 0 && typeof final.game.firstFrameMs === "number",
    `${final.game.frames} frames, first at ${final.game.firstFrameMs} ms`);
  return final;
}

let serverUrl;
const screens = path.resolve(options.screens);
fs.mkdirSync(screens, { recursive: true });
const served = await serveSite(path.resolve(options.site));
serverUrl = served.url;
const chromium = await launchChromium();
let final = null;
let pageProblems = [];
try {
  const { page, problems } = await phonePage(chromium.browser, { scale });
  pageProblems = problems;
  try {
    final = await play(page, screens);
  } catch (e) {
    check("the run went through", false, e.message);
    await page.screenshot({ path: path.join(screens, "failed.png") }).catch(() => {});
    final = await readState(page).catch(() => null);
  }
  for (const c of ERROR_CASES) await showsError(chromium.browser, c, screens);
} finally {
  await chromium.close();
  served.server.close();
  served.server.closeAllConnections();
}
check("no page errors, console errors or failed requests", pageProblems.length === 0, pageProblems.join("; "));

for (const r of results) console.log(`${r.ok ? "ok  " : "FAIL"} ${r.what}${r.detail ? ` (${r.detail})` : ""}`);
const failed = results.filter((r) => !r.ok);
console.log(`screenshots in ${screens}`);
if (failed.length) {
  if (final?.game?.messages?.length) console.log("the game said:\n  " + final.game.messages.join("\n  "));
  console.log(`browser test FAILED: ${failed.map((r) => r.what).join("; ")}`);
  process.exit(1);
}
console.log(`browser test passed at device pixel ratio ${scale}`);
