// Typing days into the program's date fields the ways a user does, and walking a list of
// forms: each opened, its days entered, saved, and what was kept compared with the days typed.
import assert from "node:assert/strict";

// Entries folded under "Mai multe", by an entry always shown in their group.
const SHOWN = { operare: "facturi-emise", stocuri: "nir" };
const FOLDED = {
  "registru-casa": SHOWN.operare,
  dividende: SHOWN.operare,
  "facturi-recurente": SHOWN.operare,
  "mijloace-fixe": SHOWN.operare,
  "bonuri-fiscale": SHOWN.operare,
  deconturi: SHOWN.operare,
  cecuri: SHOWN.operare,
  contracte: SHOWN.operare,
  "bunuri-capital": SHOWN.operare,
  inventariere: SHOWN.stocuri,
  productie: SHOWN.stocuri,
  dezmembrari: SHOWN.stocuri,
};

export async function go(page, key) {
  const entry = page.locator(`[data-nav=${key}]`);
  if (!(await entry.isVisible())) {
    const group = page.locator(".nav-group").filter({ has: page.locator(`[data-nav=${FOLDED[key] ?? key}]`) });
    await group.getByText("Mai multe").click();
  }
  await entry.click();
}

const two = (n) => String(n).padStart(2, "0");

// The ways a user types a day (or picks it), each used in turn.
export const WAYS = [
  ["dots", (d, m, y) => `${two(d)}.${two(m)}.${y}`],
  ["short", (d, m, y) => `${d}.${m}.${y}`],
  ["bare", (d, m, y) => `${two(d)}${two(m)}${y}`],
  ["slash", (d, m, y) => `${d}/${m}/${y}`],
  ["dash", (d, m, y) => `${two(d)}-${two(m)}-${y}`],
  ["picked", null],
];

/** Enters the YYYY-MM-DD `iso` into a date field the given way; answers what the field shows. */
export async function enter(page, field, iso, way) {
  const [y, m, d] = iso.split("-").map(Number);
  const [, typing] = WAYS[way];
  await field.click();
  await field.fill("");
  if (typing) {
    await field.pressSequentially(typing(d, m, y));
  } else {
    // A neighbouring day, then the day itself from the calendar by keyboard.
    const before = d > 1;
    await field.pressSequentially(`${two(before ? d - 1 : d + 1)}.${two(m)}.${y}`);
    await field.locator("xpath=following-sibling::button[1]").click();
    const calendar = page.locator(".date-calendar");
    await calendar.waitFor();
    await page.keyboard.press(before ? "ArrowRight" : "ArrowLeft");
    await page.keyboard.press("Enter");
    await calendar.waitFor({ state: "detached" });
  }
  await field.blur();
  return field.inputValue();
}

/**
 * Walks `forms` in order: each `open()`s, gets its `dates` ([field locator maker, YYYY-MM-DD])
 * typed the next way in turn, `save()`s, and `stored()` must answer the days joined by blanks.
 */
export async function walkForms(page, locale, forms) {
  let way = 0;
  for (const form of forms) {
    await form.open();
    assert.equal(await page.locator("input[type=date]").count(), 0, `${form.name}: a browser date input`);
    for (const [field, iso] of form.dates) {
      const [y, m, d] = iso.split("-");
      const shown = await enter(page, field(), iso, way % WAYS.length);
      assert.equal(shown, `${d}.${m}.${y}`, `${form.name} ${WAYS[way % WAYS.length][0]}`);
      assert.notEqual(await field().getAttribute("aria-invalid"), "true", `${form.name} ${iso}`);
      way++;
    }
    await form.save();
    assert.equal(await form.stored(), form.dates.map(([, iso]) => iso).join(" "), `${form.name} in ${locale}`);
  }
}
