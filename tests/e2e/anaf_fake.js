// A loopback HTTPS stand-in for the tax authority's OAuth service and its e-Transport
// upload (bearer tokens the fake issued only), with a certificate
// made for the test (openssl), and a "browser" the program's opener hands addresses to:
// a desktop entry registered as the default https handler in the program's own XDG
// folders, which follows the authorize address to the fake and its redirect to the
// program's callback listener.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:https";
import { createServer as createNetServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

/**
 * A new temporary folder holding key.pem and cert.pem: a self-signed certificate for
 * 127.0.0.1 and localhost, made for the test by openssl, that a loopback fake serves.
 */
export function certifiedFolder(prefix) {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  execFileSync("openssl", [
    "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-days", "1",
    "-subj", "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
    "-addext", "basicConstraints=critical,CA:TRUE",
    "-keyout", join(dir, "key.pem"), "-out", join(dir, "cert.pem"),
  ], { stdio: "ignore" });
  return dir;
}

/** A loopback port free at the time of asking, for the program's OAuth callback listener. */
export async function freePort() {
  const s = createNetServer();
  await new Promise((r) => s.listen(0, "127.0.0.1", r));
  const { port } = s.address();
  await new Promise((r) => s.close(r));
  return port;
}

export async function startAnafFake({ clientId, clientSecret }) {
  const dir = certifiedFolder("anaf-fake-");
  const codes = new Map();
  const grants = [];
  const accessTokens = new Set();
  const uploads = [];
  let serial = 0;
  const server = createServer(
    { key: readFileSync(join(dir, "key.pem")), cert: readFileSync(join(dir, "cert.pem")) },
    (req, res) => {
      const url = new URL(req.url, "https://127.0.0.1");
      let body = "";
      req.on("data", (c) => (body += c));
      req.on("end", () => {
        if (req.method === "GET" && url.pathname === "/anaf-oauth2/v1/authorize") {
          const q = url.searchParams;
          if (q.get("client_id") !== clientId || q.get("code_challenge_method") !== "S256") {
            res.writeHead(400).end("bad client");
            return;
          }
          const code = `code-${++serial}`;
          codes.set(code, { challenge: q.get("code_challenge"), redirect: q.get("redirect_uri") });
          res.writeHead(302, { Location: `${q.get("redirect_uri")}?code=${code}&state=${q.get("state")}` }).end();
          return;
        }
        if (req.method === "POST" && url.pathname === "/anaf-oauth2/v1/token") {
          const basic = `Basic ${Buffer.from(`${clientId}:${clientSecret}`).toString("base64")}`;
          const form = new URLSearchParams(body);
          grants.push(form.get("grant_type"));
          const issued = codes.get(form.get("code"));
          const verifier = createHash("sha256").update(form.get("code_verifier") ?? "").digest("base64url");
          if (req.headers.authorization !== basic || !issued || issued.challenge !== verifier) {
            res.writeHead(400, { "Content-Type": "application/json" })
              .end(JSON.stringify({ error: "invalid_grant", error_description: "cerere respinsă de test" }));
            return;
          }
          codes.delete(form.get("code"));
          const n = ++serial;
          accessTokens.add(`at-${n}`);
          res.writeHead(200, { "Content-Type": "application/json" })
            .end(JSON.stringify({ access_token: `at-${n}`, refresh_token: `rt-${n}`, expires_in: 3600 }));
          return;
        }
        const upload = /^\/(test|prod)\/ETRANSPORT\/ws\/v1\/upload\/ETRANSP\/([^/]+)\/2$/.exec(url.pathname);
        if (req.method === "POST" && upload) {
          const token = (req.headers.authorization ?? "").replace(/^Bearer /, "");
          if (!accessTokens.has(token)) {
            res.writeHead(401).end();
            return;
          }
          const n = uploads.push({ env: upload[1], cui: upload[2], contentType: req.headers["content-type"], xml: body });
          res.writeHead(200, { "Content-Type": "application/json" }).end(
            JSON.stringify({ ExecutionStatus: 0, index_incarcare: String(5000 + n), UIT: `UIT${String(n).padStart(13, "0")}` }),
          );
          return;
        }
        res.writeHead(404).end();
      });
    },
  );
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const url = `https://127.0.0.1:${server.address().port}`;
  return {
    url,
    caFile: join(dir, "cert.pem"),
    grants,
    uploads,
    close: () => new Promise((r) => server.close(() => { rmSync(dir, { recursive: true, force: true }); r(); })),
  };
}

const FOLLOWER = `
import { readFileSync } from "node:fs";
import { request as https } from "node:https";
import { request as http } from "node:http";
const get = (lib, url, opts) => new Promise((resolve, reject) => {
  const req = lib(url, opts, (res) => { res.resume(); res.on("end", () => resolve(res)); });
  req.on("error", reject);
  req.end();
});
const first = await get(https, process.argv[2], { ca: readFileSync(process.env.TOVANEL_ANAF_CA_FILE) });
if (first.headers.location) await get(http, first.headers.location, {});
`;

/**
 * XDG folders for the program in which the default handler of https addresses is the
 * follower above; pass `env` to the program.
 */
export function browserFolders() {
  const dir = mkdtempSync(join(tmpdir(), "anaf-browser-"));
  const data = join(dir, "data");
  const config = join(dir, "config");
  mkdirSync(join(data, "applications"), { recursive: true });
  mkdirSync(config, { recursive: true });
  writeFileSync(join(dir, "follow.mjs"), FOLLOWER);
  writeFileSync(
    join(data, "applications", "test-follower.desktop"),
    `[Desktop Entry]\nType=Application\nName=Follower\nExec=${process.execPath} ${join(dir, "follow.mjs")} %u\n` +
      "MimeType=x-scheme-handler/https;\nNoDisplay=true\n",
  );
  const list = "[Default Applications]\nx-scheme-handler/https=test-follower.desktop\n";
  writeFileSync(join(config, "mimeapps.list"), list);
  writeFileSync(join(data, "applications", "mimeapps.list"), list);
  return {
    env: { XDG_DATA_HOME: data, XDG_CONFIG_HOME: config },
    remove: () => rmSync(dir, { recursive: true, force: true }),
  };
}
