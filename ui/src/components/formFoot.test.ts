import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { FormFoot } from "./ui";

type Props = Parameters<typeof FormFoot>[0];
const base: Props = { closeLabel: "Anulează", onClose: () => {}, saveLabel: "Salvează" };

// The foot's two buttons as [type, disabled, text], close first.
function buttons(props: Partial<Props>): [string | null, boolean, string][] {
  const html = renderToStaticMarkup(createElement(FormFoot, { ...base, ...props }));
  return [...html.matchAll(/<button([^>]*)>([^<]*)<\/button>/g)].map(([, attrs, text]) => [
    /type="(\w+)"/.exec(attrs)?.[1] ?? null,
    /\bdisabled=""/.test(attrs),
    text,
  ]);
}

describe("FormFoot", () => {
  it.each<[string, Partial<Props>, [string | null, boolean, string][]]>([
    [
      "submits its form without onSave",
      {},
      [
        ["button", false, "Anulează"],
        ["submit", false, "Salvează"],
      ],
    ],
    [
      "saves by click with onSave",
      { onSave: () => {} },
      [
        ["button", false, "Anulează"],
        [null, false, "Salvează"],
      ],
    ],
    [
      "holds both and shows the busy label while saving",
      { saving: true, busyLabel: "Se salvează…" },
      [
        ["button", true, "Anulează"],
        ["submit", true, "Se salvează…"],
      ],
    ],
    [
      "keeps the save label while saving without a busy label",
      { saving: true },
      [
        ["button", true, "Anulează"],
        ["submit", true, "Salvează"],
      ],
    ],
    [
      "holds only the save until the form can be saved",
      { canSave: false },
      [
        ["button", false, "Anulează"],
        ["submit", true, "Salvează"],
      ],
    ],
  ])("%s", (_, props, expected) => {
    expect(buttons(props)).toEqual(expected);
  });

  it("puts extra actions between close and save, and the failure above the buttons", () => {
    const html = renderToStaticMarkup(
      createElement(FormFoot, {
        ...base,
        error: "Eroare",
        wide: true,
        tone: "danger",
        extra: createElement("button", { className: "btn" }, "Previzualizare"),
      }),
    );
    expect(html).toMatch(/^<div class="banner danger wide" role="alert">Eroare<\/div><div class="row end wide">/);
    expect([...html.matchAll(/>([^<>]+)<\/button>/g)].map((m) => m[1])).toEqual([
      "Anulează",
      "Previzualizare",
      "Salvează",
    ]);
    expect(html).toContain('class="btn danger"');
  });
});
