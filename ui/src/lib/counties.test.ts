import { readFileSync } from "node:fs";
import { expect, test } from "vitest";
import { COUNTIES } from "./counties";

// No command answers the county table, so the screens carry a copy: it must stay the
// back end's, which refuses any other code for a Romanian address.
const source = readFileSync(new URL("../../../src/util/counties.cpp", import.meta.url), "utf8");

test("the county list is the back end's table", () => {
  const table = source.slice(source.indexOf("kCounties"), source.indexOf("}};"));
  const backEnd = [...table.matchAll(/\{"([A-Z]{1,2})", "([^"]+)"\}/g)].map((m) => [m[1], m[2]]);
  expect(backEnd).toHaveLength(42);
  const byCode = (list: string[][]) => [...list].sort((a, b) => a[0].localeCompare(b[0]));
  expect(byCode(COUNTIES)).toEqual(byCode(backEnd));
});
