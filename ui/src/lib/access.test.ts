import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { ADMIN_ONLY, OPERATOR_DENIED, READ_ONLY_COMMANDS, READ_ONLY_PREFIXES, roleAllows } from "./access";

// The gate is the authority; its source holds the same four tables.
const gate = readFileSync(new URL("../../../src/ipc/gate.cpp", import.meta.url), "utf8");
function gateTable(name: string): string[] {
  const m = new RegExp(`constexpr std::array ${name} = \\{([\\s\\S]*?)\\};`).exec(gate);
  return m ? [...m[1].matchAll(/"([a-z0-9_]+)"sv/g)].map((x) => x[1]) : [];
}

describe("the role tables", () => {
  it.each([
    ["kAdminOnly", ADMIN_ONLY],
    ["kOperatorDenied", OPERATOR_DENIED],
    ["kReadOnlyPrefixes", READ_ONLY_PREFIXES],
    ["kReadOnlyCommands", READ_ONLY_COMMANDS],
  ])("%s is the gate's", (name, table) => {
    const fromGate = gateTable(name);
    expect(fromGate.length).toBeGreaterThan(0);
    expect([...table].sort()).toEqual([...fromGate].sort());
  });

  it.each([
    ["admin", "list_users", true],
    ["contabil", "list_users", false],
    ["contabil", "delete_contact", true],
    ["operator", "delete_contact", false],
    ["operator", "create_contact", true],
    ["viewer", "create_contact", false],
    ["viewer", "list_contacts", true],
    ["viewer", "verify_archive_integrity", true],
    ["viewer", "set_setting", false],
    [null, "create_product", false],
  ])("%s may send %s: %s", (role, command, allowed) => {
    expect(roleAllows(role, command)).toBe(allowed);
  });
});
