// The site server: the types the browser needs, index.html for a folder, and nothing served from
// outside the site, however the path is spelt. Run: node --test tests/web/serve_test.mjs
import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { spawn } from "node:child_process";
import { fileURLToPath } from "node:url";
import { startServer } from "../../web/serve.mjs";

const serveScript = fileURLToPath(new URL("../../web/serve.mjs", import.meta.url));
let scratch, site, server, url;

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), "serve-test-"));
  site = path.join(scratch, "site");
  fs.mkdirSync(path.join(site, "levels"), { recursive: true });
  fs.writeFileSync(path.join(site, "index.html"), "<p>home</p>");
  fs.writeFileSync(path.join(site, "botmarch.wasm"), Buffer.from([0, 0x61, 0x73, 0x6d]));
  fs.writeFileSync(path.join(site, "botmarch.js"), "var x;");
  fs.writeFileSync(path.join(site, "botmarch.data"), "data");
  fs.writeFileSync(path.join(site, "levels", "index.html"), "<p>levels</p>");
  fs.writeFileSync(path.join(site, "levels", "a b.json"), "{}");
  fs.writeFileSync(path.join(scratch, "secret.txt"), "outside");
  fs.mkdirSync(path.join(scratch, "elsewhere"));
  fs.writeFileSync(path.join(scratch, "elsewhere", "index.html"), "outside");
  fs.symlinkSync(path.join(scratch, "secret.txt"), path.join(site, "leak.txt"));
  fs.symlinkSync(path.join(scratch, "elsewhere"), path.join(site, "out"));
  fs.symlinkSync(path.join(site, "botmarch.js"), path.join(site, "alias.js"));
  ({ server, url } = await startServer(site, 0));
});

after(() => {
  server.close();
  server.closeAllConnections();
  fs.rmSync(scratch, { recursive: true, force: true });
});

// A raw request, so that "..", "%2e" and backslashes reach the server as written.
function get(rawPath, method = "GET") {
  return new Promise((resolve, reject) => {
    const req = http.request(url, { method, path: rawPath }, (res) => {
      let body = "";
      res.setEncoding("latin1");
      res.on("data", (d) => (body += d));
      res.on("end", () => resolve({ status: res.statusCode, type: res.headers["content-type"], length: res.headers["content-length"], body }));
    });
    req.on("error", reject);
    req.end();
  });
}

test("serves the site's files with the types the browser needs", async () => {
  const cases = [
    ["/", 200, "text/html; charset=utf-8", "<p>home</p>"],
    ["/index.html?level=2", 200, "text/html; charset=utf-8", "<p>home</p>"],
    ["/botmarch.wasm", 200, "application/wasm", "\0asm"],
    ["/botmarch.js", 200, "text/javascript; charset=utf-8", "var x;"],
    ["/botmarch.data", 200, "application/octet-stream", "data"],
    ["/levels/", 200, "text/html; charset=utf-8", "<p>levels</p>"],
    ["/levels", 200, "text/html; charset=utf-8", "<p>levels</p>"],
    ["/levels/a%20b.json", 200, "application/json; charset=utf-8", "{}"],
    ["/alias.js", 200, "text/javascript; charset=utf-8", "var x;"]   // a link that stays inside
  ];
  for (const [p, status, type, body] of cases) {
    const r = await get(p);
    assert.deepEqual([r.status, r.type, r.body], [status, type, body], p);
  }
  const head = await get("/botmarch.wasm", "HEAD");
  assert.deepEqual([head.status, head.length, head.body], [200, "4", ""]);
});

test("refuses whatever lies outside the site or is no file", async () => {
  const refused = [
    ["/../secret.txt", 404],
    ["/levels/../../secret.txt", 404],
    ["/%2e%2e/secret.txt", 404],
    ["/levels/%2E%2E/%2e%2e/secret.txt", 404],
    ["/..%2fsecret.txt", 404],
    ["/..%5csecret.txt", 404],
    ["/leak.txt", 404],          // a symlink to a file outside
    ["/out/", 404],              // a symlink to a folder outside
    ["/out/index.html", 404],
    ["/missing.js", 404],
    ["/%zz", 404],               // not a valid escape
    ["/index.html%00.js", 404]
  ];
  for (const [p, status] of refused) {
    const r = await get(p);
    assert.equal(r.status, status, p);
    assert.ok(!r.body.includes("outside"), p + " leaked a file from outside the site");
  }
  assert.equal((await get("/", "POST")).status, 405);
});

test("listens on 127.0.0.1 only and says where", async () => {
  assert.equal(server.address().address, "127.0.0.1");
  const child = spawn(process.execPath, [serveScript, site, "0"], { stdio: ["ignore", "pipe", "pipe"] });
  try {
    const line = await new Promise((resolve, reject) => {
      let out = "";
      child.stdout.on("data", (d) => {
        out += d;
        if (out.includes("\n")) resolve(out.split("\n")[0]);
      });
      child.on("exit", (code) => reject(new Error("serve.mjs exited with " + code)));
    });
    const m = /^serving .+ at (http:\/\/127\.0\.0\.1:(\d+)\/)$/.exec(line);
    assert.ok(m, "unexpected first line: " + line);
    assert.notEqual(m[2], "0");
    const body = await new Promise((resolve, reject) =>
      http.get(m[1], (res) => {
        let b = "";
        res.on("data", (d) => (b += d));
        res.on("end", () => resolve(b));
      }).on("error", reject));
    assert.equal(body, "<p>home</p>");
  } finally {
    child.kill("SIGTERM");
  }
});

test("a wrong command line gets the usage and status 2", async () => {
  for (const args of [[], [site, "port"], [site, "70000"], [site, "0", "extra"]]) {
    const child = spawn(process.execPath, [serveScript, ...args], { stdio: ["ignore", "ignore", "pipe"] });
    let err = "";
    child.stderr.on("data", (d) => (err += d));
    const code = await new Promise((resolve) => child.on("exit", resolve));
    assert.equal(code, 2, args.join(" "));
    assert.match(err, /^usage: /, args.join(" "));
  }
});
