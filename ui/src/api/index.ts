// `api`: the operations of the catalogue as functions of positional parameters.
import { catalogue, type standaloneGroups } from "./catalogue";
import { invokeCommand, type CommandArgs } from "./client";

export { asPoll, errorText, invokeCommand, isInsideShell, listenEvent, together } from "./client";

type Operation = (...params: any[]) => Promise<any>;

export interface KeySpec {
  key: string;
  mode: "plain" | "nullable" | "default" | "fixed" | "nested";
  value?: unknown;
  inner?: KeySpec[];
}

function splitTop(text: string): string[] {
  const out: string[] = [];
  let depth = 0;
  let cur = "";
  for (const ch of text) {
    if (ch === "{") depth++;
    if (ch === "}") depth--;
    if (ch === "," && depth === 0) {
      out.push(cur);
      cur = "";
    } else cur += ch;
  }
  if (cur) out.push(cur);
  return out;
}

function literal(text: string): unknown {
  return JSON.parse(text);
}

export function parseKey(spec: string): KeySpec {
  const nested = spec.match(/^(\w+)\{(.*)\}$/);
  if (nested) return { key: nested[1], mode: "nested", inner: splitTop(nested[2]).map(parseKey) };
  const fixed = spec.match(/^(\w+)!(.+)$/);
  if (fixed) return { key: fixed[1], mode: "fixed", value: literal(fixed[2]) };
  const dflt = spec.match(/^(\w+)=(.+)$/);
  if (dflt) return { key: dflt[1], mode: "default", value: literal(dflt[2]) };
  if (spec.endsWith("?")) return { key: spec.slice(0, -1), mode: "nullable" };
  return { key: spec, mode: "plain" };
}

function build(specs: KeySpec[], params: unknown[], at: { i: number }): CommandArgs {
  const args: CommandArgs = {};
  for (const s of specs) {
    if (s.mode === "fixed") {
      args[s.key] = s.value;
      continue;
    }
    if (s.mode === "nested") {
      args[s.key] = build(s.inner!, params, at);
      continue;
    }
    const v = params[at.i++];
    if (v !== undefined) args[s.key] = v;
    else if (s.mode === "nullable") args[s.key] = null;
    else if (s.mode === "default") args[s.key] = s.value;
  }
  return args;
}

// An operation's keys are read at its first call: reading all six hundred at start held up
// the first screen's reads.
function operation(entry: readonly string[]): Operation {
  const [command, ...keys] = entry;
  let specs: KeySpec[] | undefined;
  return (...params: unknown[]) => {
    specs ??= keys.map(parseKey);
    return invokeCommand(command, build(specs, params, { i: 0 }));
  };
}

type Groups = { [G in keyof typeof catalogue]: { [O in keyof (typeof catalogue)[G]]: Operation } };

function makeGroups(): Groups {
  const out: Record<string, Record<string, Operation>> = {};
  for (const [group, ops] of Object.entries(catalogue)) {
    out[group] = {};
    for (const [name, entry] of Object.entries(ops)) out[group][name] = operation(entry);
  }
  return out as Groups;
}

const groups = makeGroups();

type Standalone = (typeof standaloneGroups)[number];
export const api: Omit<Groups, Standalone> = groups;
export const accrualsApi = groups.accrualsApi;
export const provisionsApi = groups.provisionsApi;
export const capitalGoodsApi = groups.capitalGoodsApi;
