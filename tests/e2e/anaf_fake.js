// A loopback HTTPS stand-in for the tax authority's OAuth service and its e-Transport
// upload (bearer tokens the fake issued only), the e-Factura message lists and download
// as the authority's interface description names them, with a certificate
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

/**
 * A loopback port free at the time of asking, for the program's OAuth callback listener. It is
 * taken below the range the system gives outgoing connections (32768 on): a port from that
 * range could go to one of the other tests' connections before the program listens on it.
 */
export async function freePort() {
  for (;;) {
    const port = 20000 + Math.floor(Math.random() * 12000);
    const s = createNetServer();
    const bound = await new Promise((r) => {
      s.once("error", () => r(false));
      s.listen(port, "127.0.0.1", () => r(true));
    });
    if (bound) {
      await new Promise((r) => s.close(r));
      return port;
    }
  }
}

const FILTERS = {
  E: "ERORI FACTURA",
  P: "FACTURA PRIMITA",
  T: "FACTURA TRIMISA",
  R: "MESAJ CUMPARATOR PRIMIT / MESAJ CUMPARATOR TRANSMIS",
};
const PAGE_SIZE = 500;

/** Unix milliseconds of a message's creation text YYYYMMDDhhmm (UTC). */
function createdMs(text) {
  const m = /^(\d{4})(\d{2})(\d{2})(\d{2})(\d{2})$/.exec(text);
  return m ? Date.UTC(+m[1], +m[2] - 1, +m[3], +m[4], +m[5]) : -1;
}

/** The creation text of a moment, as the authority writes it. */
export function creationText(date) {
  const p = (n) => String(n).padStart(2, "0");
  return `${date.getUTCFullYear()}${p(date.getUTCMonth() + 1)}${p(date.getUTCDate())}${p(date.getUTCHours())}${p(date.getUTCMinutes())}`;
}

/**
 * Answers the e-Factura message lists (`listaMesajePaginatieFactura`, `listaMesajeFactura`)
 * and the download (`descarcare`) under /test and /prod, with the parameter checks and
 * refusals of the interface description, over `messages` ({ id, tip, data_creare, cif,
 * id_solicitare?, detalii?, zip? }). False for any other address: the caller answers it.
 */
export function answerEfactura(url, res, messages) {
  const route = /^\/(test|prod)\/FCTEL\/rest\/(listaMesajePaginatieFactura|listaMesajeFactura|descarcare)$/.exec(url.pathname);
  if (!route) return false;
  const q = url.searchParams;
  const json = (status, body) => res.writeHead(status, { "Content-Type": "application/json" }).end(JSON.stringify(body));
  const refuse = (status, text, title = "Lista Mesaje") => json(status, { eroare: text, titlu: title });
  const digits = (v) => /^\d{1,18}$/.test(v ?? "");
  if (route[2] === "descarcare") {
    const id = q.get("id");
    if (id === null) return json(400, { status: 400, error: "Bad Request", message: "Parametrul id este obligatoriu" }), true;
    if (!digits(id)) return refuse(200, `Id descarcare introdus= ${id} nu este un numar intreg`, "Descarcare mesaj"), true;
    const m = messages.find((x) => x.id === id && x.zip);
    if (!m) return refuse(200, `Pentru id=${id} nu exista inregistrata nici o factura`, "Descarcare mesaj"), true;
    res.writeHead(200, { "Content-Type": "application/zip" }).end(m.zip);
    return true;
  }
  const paged = route[2] === "listaMesajePaginatieFactura";
  const cif = q.get("cif");
  let from = -Infinity, to = Infinity, page = 1;
  if (paged) {
    if (["startTime", "endTime", "cif", "pagina"].some((n) => q.get(n) === null))
      return json(400, { status: 400, error: "Bad Request", message: "Parametrii startTime, endTime, cif si pagina sunt obligatorii" }), true;
    if (!digits(cif)) return refuse(400, `CIF introdus= ${cif} nu este un numar sau nu are o valoare acceptata de sistem`), true;
    for (const n of ["startTime", "endTime", "pagina"])
      if (!digits(q.get(n))) return refuse(400, `${n} = ${q.get(n)} nu este un numar sau nu are o valoare acceptata de sistem`), true;
    [from, to, page] = [Number(q.get("startTime")), Number(q.get("endTime")), Number(q.get("pagina"))];
    if (to <= from) return refuse(400, "endTime nu poate fi <= startTime"), true;
    if (from < Date.now() - 60 * 86400000) return refuse(400, "startTime nu poate fi mai vechi de 60 de zile fata de momentul requestului"), true;
    if (to > Date.now() + 60000) return refuse(400, "endTime nu poate in viitor fata de momentul requestului"), true;
  } else {
    if (q.get("zile") === null || cif === null)
      return json(400, { status: 400, error: "Bad Request", message: "Parametrii zile si cif sunt obligatorii" }), true;
    if (!digits(cif)) return refuse(200, `CIF introdus= ${cif} nu este un numar`), true;
    if (!digits(q.get("zile"))) return refuse(200, `Numarul de zile introdus= ${q.get("zile")} nu este un numar intreg`), true;
    const days = Number(q.get("zile"));
    if (days < 1 || days > 60) return refuse(200, "Numarul de zile trebuie sa fie intre 1 si 60"), true;
    from = Date.now() - days * 86400000;
  }
  const filter = q.get("filtru");
  if (filter !== null && !FILTERS[filter])
    return refuse(paged ? 400 : 200, "Valorile acceptate pentru parametrul filtru sunt E, T, P sau R"), true;
  const found = messages
    .filter((m) => m.cif === cif && (filter === null || m.tip === FILTERS[filter]))
    .filter((m) => createdMs(m.data_creare) >= from && createdMs(m.data_creare) <= to)
    .map(({ zip, ...listed }) => listed);
  if (found.length === 0) return refuse(200, "Nu exista mesaje in intervalul selectat"), true;
  if (!paged) {
    if (found.length > PAGE_SIZE)
      return refuse(200, "Lista de mesaje este mai mare decat numarul de 500 elemente permise in pagina. Folositi endpoint-ul cu paginatie."), true;
    return json(200, { mesaje: found, serial: "1234AA456", cui: cif, titlu: "Lista Mesaje" }), true;
  }
  const pages = Math.ceil(found.length / PAGE_SIZE);
  if (page < 1 || page > pages)
    return refuse(200, `Pagina solicitata ${page} este mai mare decat numarul toatal de pagini ${pages}`), true;
  const mesaje = found.slice((page - 1) * PAGE_SIZE, page * PAGE_SIZE);
  json(200, {
    mesaje, numar_inregistrari_in_pagina: mesaje.length, numar_total_inregistrari_per_pagina: PAGE_SIZE,
    numar_total_inregistrari: found.length, numar_total_pagini: pages, index_pagina_curenta: page,
    serial: "1234AA456", cui: cif, titlu: "Lista Mesaje",
  });
  return true;
}

export async function startAnafFake({ clientId, clientSecret }) {
  const dir = certifiedFolder("anaf-fake-");
  const codes = new Map();
  const grants = [];
  const accessTokens = new Set();
  const uploads = [];
  // The pre-filled VAT returns by "cui/an/luna" (a ZIP Buffer each), and what was asked.
  const etvaArchives = new Map();
  const etvaRequests = [];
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
        const etva = /^\/(test|prod)\/decont\/ws\/v1\/info$/.exec(url.pathname);
        if (req.method === "GET" && etva) {
          const token = (req.headers.authorization ?? "").replace(/^Bearer /, "");
          if (!accessTokens.has(token)) {
            res.writeHead(401, { "Content-Type": "application/json" }).end(JSON.stringify({ error: "invalid_token" }));
            return;
          }
          const q = url.searchParams;
          etvaRequests.push({ env: etva[1], cui: q.get("cui"), an: q.get("an"), luna: q.get("luna") });
          const zip = etvaArchives.get(`${q.get("cui")}/${q.get("an")}/${q.get("luna")}`);
          if (!zip) {
            res.writeHead(200, { "Content-Type": "application/json" })
              .end(JSON.stringify({ eroare: "Nu exista decont precompletat pentru perioada" }));
            return;
          }
          res.writeHead(200, { "Content-Type": "application/zip" }).end(zip);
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
    etvaArchives,
    etvaRequests,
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
