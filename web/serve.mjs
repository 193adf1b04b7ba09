// A small static server for the browser build: serves one folder on 127.0.0.1 only, with the
// MIME types the game needs (application/wasm lets the browser compile while downloading), and
// nothing outside that folder (no "..", no symlinks leading out).
//
//   node web/serve.mjs SITE [PORT]     PORT 0 (the default) takes any free port
//
// It prints "serving SITE at http://127.0.0.1:PORT/" once it listens. The tests import
// startServer() instead.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const MIME_TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".ico": "image/x-icon",
  ".ttf": "font/ttf",
  ".txt": "text/plain; charset=utf-8",
  ".map": "application/json; charset=utf-8",
  ".webmanifest": "application/manifest+json"
};

function send(res, code, text, method) {
  const body = Buffer.from(text + "\n");
  res.writeHead(code, { "Content-Type": "text/plain; charset=utf-8", "Content-Length": body.length });
  res.end(method === "HEAD" ? undefined : body);
}

// The file a request path names inside root (a real path), or null when it names nothing there.
export async function resolveInside(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (decoded.includes("\0") || decoded.includes("\\")) return null;
  const parts = decoded.split("/").filter((p) => p !== "" && p !== ".");
  if (parts.includes("..")) return null;
  let file = path.join(root, ...parts);
  let real;
  try {
    real = await fs.promises.realpath(file);
    if ((await fs.promises.stat(real)).isDirectory()) real = await fs.promises.realpath(path.join(real, "index.html"));
  } catch {
    return null;
  }
  if (real !== root && !real.startsWith(root + path.sep)) return null;
  const stat = await fs.promises.stat(real);
  return stat.isFile() ? { file: real, size: stat.size } : null;
}

export async function startServer(site, port = 0) {
  const root = await fs.promises.realpath(site);
  if (!(await fs.promises.stat(root)).isDirectory()) throw new Error(`${site} is not a folder`);
  const server = http.createServer(async (req, res) => {
    const method = req.method;
    if (method !== "GET" && method !== "HEAD") {
      res.setHeader("Allow", "GET, HEAD");
      return send(res, 405, "only GET and HEAD", method);
    }
    const urlPath = (req.url || "/").split("?")[0].split("#")[0];
    const found = await resolveInside(root, urlPath);
    if (!found) return send(res, 404, "not found: " + urlPath, method);
    res.writeHead(200, {
      "Content-Type": MIME_TYPES[path.extname(found.file).toLowerCase()] || "application/octet-stream",
      "Content-Length": found.size,
      "Cache-Control": "no-cache",
      "X-Content-Type-Options": "nosniff"
    });
    if (method === "HEAD") return res.end();
    fs.createReadStream(found.file)
      .on("error", () => res.destroy())
      .pipe(res);
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", resolve);
  });
  const url = `http://127.0.0.1:${server.address().port}/`;
  return { server, url, root };
}

async function main(argv) {
  const [site, portText = "0", ...rest] = argv;
  const port = Number(portText);
  if (!site || rest.length || !/^[0-9]+$/.test(portText) || port > 65535) {
    console.error("usage: node serve.mjs SITE [PORT]   (PORT 0 to 65535; 0 takes any free port)");
    process.exit(2);
  }
  let started;
  try {
    started = await startServer(site, port);
  } catch (e) {
    console.error(`serve: cannot serve ${site} on 127.0.0.1:${port}: ${e.message}`);
    process.exit(1);
  }
  console.log(`serving ${site} at ${started.url}`);
  const close = () => {
    started.server.close(() => process.exit(0));
    started.server.closeAllConnections();
  };
  process.on("SIGINT", close);
  process.on("SIGTERM", close);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main(process.argv.slice(2));
