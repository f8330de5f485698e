// A loopback fake of the national bank's rate files, with its own certificate: the daily
// file and the day's yearly archive both hold one EUR rate for one day.
import { readFileSync, rmSync } from "node:fs";
import { createServer } from "node:https";
import { join } from "node:path";

import { certifiedFolder } from "./anaf_fake.js";

/** The last Monday-to-Friday date ("YYYY-MM-DD") of a month (1-12). */
export function lastBankDay(year, month) {
  const d = new Date(Date.UTC(year, month, 0));
  while (d.getUTCDay() === 0 || d.getUTCDay() === 6) d.setUTCDate(d.getUTCDate() - 1);
  return d.toISOString().slice(0, 10);
}

/** Serves `rate` lei per euro on `day`; answers the base URL, its CA file, the paths asked and the server. */
export async function ratesFake(day, rate = "5.1000") {
  const dir = certifiedFolder("tovanel-bnr-");
  const file = `<?xml version="1.0" encoding="utf-8"?><DataSet xmlns="http://www.bnr.ro/xsd"><Body><Cube date="${day}"><Rate currency="EUR">${rate}</Rate></Cube></Body></DataSet>`;
  const paths = [];
  const server = createServer(
    { key: readFileSync(join(dir, "key.pem")), cert: readFileSync(join(dir, "cert.pem")) },
    (req, res) => {
      paths.push(req.url);
      if (req.url === "/nbrfxrates.xml" || req.url === `/files/xml/years/nbrfx${day.slice(0, 4)}.xml`) {
        res.writeHead(200, { "content-type": "application/xml" });
        res.end(file);
      } else {
        res.writeHead(404);
        res.end();
      }
    },
  );
  // Its certificate goes with it.
  server.on("close", () => rmSync(dir, { recursive: true, force: true }));
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  return { url: `https://127.0.0.1:${server.address().port}`, caFile: join(dir, "cert.pem"), paths, server };
}
