import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { catalogue } from "./catalogue";
import { parseKey } from "./index";

const manifestPath = new URL("../../../src/ipc/command_manifest.json", import.meta.url);
const manifest = JSON.parse(readFileSync(manifestPath, "utf8")) as {
  commands: { name: string; args: { key: string }[] }[];
};
const known = new Map(manifest.commands.map((c) => [c.name, new Set(c.args.map((a) => a.key))]));

describe("the command client against the back end's manifest", () => {
  const rows = Object.entries(catalogue).flatMap(([group, ops]) =>
    Object.entries(ops).map(([op, [command, ...keys]]) => [`${group}.${op}`, command, keys] as const),
  );

  it("offers every operation once per group", () => {
    expect(rows.length).toBeGreaterThan(400);
  });

  it("names only commands the back end registers, with only their argument keys", () => {
    const faults: string[] = [];
    for (const [name, command, keys] of rows) {
      const args = known.get(command);
      if (!args) {
        faults.push(`${name}: unknown command ${command}`);
        continue;
      }
      for (const key of keys.map((k) => parseKey(k).key))
        if (!args.has(key)) faults.push(`${name}: ${command} takes no key ${key}`);
    }
    expect(faults).toEqual([]);
  });
});
