// Statement import end to end through the headless host: a 100,000-line MT940 file and a
// 100,000-entry CAMT.053 file, each sent as the screen sends it (base64) to a fresh program.
// Reports the wall time of the call and the resident memory it took above idle (peak).
// Run by hand after a build: node bench/bank_import_headless.mjs [lines]
import { readFileSync } from "node:fs";
import { spawnHeadless } from "../tests/e2e/program.js";

const lines = Number(process.argv[2] ?? 100_000);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function mt940(n) {
  const parts = [":20:BENCH\n:25:RO49AAAA1B31007593840000\n:60F:C240101RON0,00\n"];
  let cents = 0;
  for (let i = 0; i < n; i++) {
    const day = String((i % 28) + 1).padStart(2, "0");
    const debit = i % 3 === 0;
    const units = 100 + (i % 9000);
    const frac = i % 100;
    cents += (debit ? -1 : 1) * (units * 100 + frac);
    parts.push(`:61:2401${day}01${day}${debit ? "D" : "C"}${units},${String(frac).padStart(2, "0")}NTRFNONREF\n`);
    parts.push(`:86:/NAME/PARTENER ${i % 500} SRL/ CUI:${1000000 + (i % 500)} PLATA FACTURA FACT-${String(i).padStart(4, "0")}\n`);
  }
  const sign = cents < 0 ? "D" : "C";
  const abs = Math.abs(cents);
  parts.push(`:62F:${sign}240128RON${Math.floor(abs / 100)},${String(abs % 100).padStart(2, "0")}\n`);
  return parts.join("");
}

function camt(n) {
  const parts = [
    '<?xml version="1.0"?><Document xmlns="urn:iso:std:iso:20022:tech:xsd:camt.053.001.02">' +
      "<BkToCstmrStmt><Stmt><Id>BENCH</Id><CreDtTm>2024-01-31T10:00:00</CreDtTm>" +
      "<Acct><Id><IBAN>RO49AAAA1B31007593840000</IBAN></Id></Acct>",
  ];
  for (let i = 0; i < n; i++) {
    const day = String((i % 28) + 1).padStart(2, "0");
    parts.push(
      `<Ntry><Amt Ccy="RON">${100 + (i % 9000)}.${String(i % 100).padStart(2, "0")}</Amt>` +
        `<CdtDbtInd>${i % 3 === 0 ? "DBIT" : "CRDT"}</CdtDbtInd><BookgDt><Dt>2024-01-${day}</Dt></BookgDt>` +
        `<NtryDtls><TxDtls><RmtInf><Ustrd>FACT-${i}</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>`,
    );
  }
  parts.push("</Stmt></BkToCstmrStmt></Document>");
  return parts.join("");
}

// User and system CPU seconds the process has used: the figure that stays fair on a busy
// machine, beside the wall time.
function cpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

function memory(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const kb = (key) => Number(new RegExp(`${key}:\\s+(\\d+) kB`).exec(status)?.[1] ?? Number.NaN) / 1024;
  return { rss: kb("VmRSS"), peak: kb("VmHWM") };
}

async function run(format, text) {
  const { proc, base, key, stop } = await spawnHeadless({}, { stderr: "ignore" });
  const call = async (cmd, payload = {}) => {
    const r = await fetch(`${base}__tovanel/ipc`, {
      method: "POST",
      headers: { "X-Tovanel-Key": encodeURIComponent(key), "Content-Type": "application/json", Origin: base.slice(0, -1) },
      body: JSON.stringify({ cmd, payload }),
    });
    const body = await r.json();
    if (!body.ok) throw new Error(`${cmd}: ${JSON.stringify(body.value)}`);
    return body.value;
  };
  try {
    await call("auth_setup_admin", { username: "admin", password: "parola-sigura" });
    await call("auth_login", { username: "admin", password: "parola-sigura" });
    const company = await call("create_company", {
      input: { cui: "RO12345674", legalName: "Firma Bench SRL", address: "Str. A 1", city: "București", county: "B" },
    });
    await call("create_bank_account", {
      args: { companyId: company.id, iban: "RO49AAAA1B31007593840000", bankName: "Banca", currency: "RON" },
    });
    const fileBase64 = Buffer.from(text, "utf8").toString("base64");
    await sleep(1000);
    const idle = memory(proc.pid).rss;
    const cpu = cpuSeconds(proc.pid);
    const started = performance.now();
    const res = await call("import_bank_statement", { companyId: company.id, sourceFormat: format, fileBase64 });
    const ms = performance.now() - started;
    const { peak } = memory(proc.pid);
    const used = cpuSeconds(proc.pid) - cpu;
    if (res.importedTxns !== lines) throw new Error(`${format}: ${res.importedTxns} lines stored`);
    const mib = (Buffer.byteLength(text) / 1048576).toFixed(1);
    console.log(`${format} ${lines} lines (${mib} MiB): ${ms.toFixed(0)} ms (${(used * 1000).toFixed(0)} ms CPU), ` +
      `peak ${(peak - idle).toFixed(0)} MB above idle (idle ${idle.toFixed(0)} MB), integrity ${res.integrityOk}`);
  } finally {
    stop();
  }
}

const only = process.argv[3];
if (!only || only === "MT940") await run("MT940", mt940(lines));
if (!only || only === "CAMT053") await run("CAMT053", camt(lines));
