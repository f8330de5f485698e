// The short motion of a button's icon when it is pressed: one document-wide handler, each
// icon with the motion that suits it (refresh-like icons turn, bells swing, arrows and
// documents shift, anything else pulses). Nothing moves under reduced motion, for a
// secondary button, or for a pointer other than the primary one.

type Motion = "spin" | "swing" | "up" | "down" | "left" | "right" | "pulse";

const KEYFRAMES: Record<Motion, Keyframe[]> = {
  spin: [{ transform: "rotate(0deg)" }, { transform: "rotate(360deg)" }],
  swing: [
    { transform: "rotate(0deg)" },
    { transform: "rotate(16deg)" },
    { transform: "rotate(-12deg)" },
    { transform: "rotate(6deg)" },
    { transform: "rotate(0deg)" },
  ],
  up: [{ transform: "translateY(0)" }, { transform: "translateY(-3px)" }, { transform: "translateY(0)" }],
  down: [{ transform: "translateY(0)" }, { transform: "translateY(3px)" }, { transform: "translateY(0)" }],
  left: [{ transform: "translateX(0)" }, { transform: "translateX(-3px)" }, { transform: "translateX(0)" }],
  right: [{ transform: "translateX(0)" }, { transform: "translateX(3px)" }, { transform: "translateX(0)" }],
  pulse: [{ transform: "scale(1)" }, { transform: "scale(1.18)" }, { transform: "scale(1)" }],
};

/** Each icon's motion and duration in milliseconds; an icon not named here pulses for 550 ms. */
export const ICON_MOTIONS: Record<string, [Motion, number]> = {
  refresh: ["spin", 900],
  sync: ["spin", 900],
  loop: ["spin", 900],
  repeat: ["spin", 900],
  rotate: ["spin", 900],
  rotateLeft: ["spin", 900],
  rotateRight: ["spin", 900],
  cog: ["spin", 900],
  settings: ["spin", 900],
  undo: ["spin", 900],
  redo: ["spin", 900],
  storno: ["spin", 900],
  swap: ["spin", 900],
  bell: ["swing", 850],
  notification: ["swing", 850],
  alarm: ["swing", 850],
  anaf: ["swing", 850],
  tag: ["swing", 850],
  bookmark: ["swing", 850],
  upload: ["up", 600],
  docUp: ["up", 650],
  arrowUp: ["up", 550],
  send: ["right", 700],
  download: ["down", 600],
  docDown: ["down", 650],
  arrowDown: ["down", 550],
  arrowLeft: ["left", 550],
  back: ["left", 550],
  arrowRight: ["right", 550],
  next: ["right", 550],
  mail: ["right", 700],
  truck: ["right", 700],
  docText: ["down", 600],
  receipt: ["down", 600],
  clipboard: ["down", 600],
  archive: ["down", 600],
  book: ["right", 600],
};

const SIDEBAR_SLOW = new Set(["repeat", "storno", "loop", "undo", "sync"]);
const SIDEBAR_MEDIUM = new Set(["anaf", "bell", "tag", "bookmark", "mail"]);
const DEFAULT_MS = 550;
const SPV_SYNC_MS = 1500;

export interface PressPlace {
  inSidebar?: boolean;
  spvSync?: boolean;
}

/** The icon's motion and how long it lasts where it was pressed. */
export function iconMotion(name: string, place: PressPlace = {}): { motion: Motion; ms: number } {
  const [motion, ms] = ICON_MOTIONS[name] ?? ["pulse", DEFAULT_MS];
  if (place.spvSync) return { motion, ms: SPV_SYNC_MS };
  if (place.inSidebar) {
    if (SIDEBAR_SLOW.has(name)) return { motion, ms: 1400 };
    if (SIDEBAR_MEDIUM.has(name)) return { motion, ms: 1300 };
    return { motion, ms: 900 };
  }
  return { motion, ms };
}

const PRESSABLE = 'button, a[href], [role="button"]';

function reducedMotion(): boolean {
  return !!window.matchMedia?.("(prefers-reduced-motion: reduce)").matches;
}

function disabled(el: Element): boolean {
  return (el as HTMLButtonElement).disabled === true || el.getAttribute("aria-disabled") === "true";
}

// A plain button beside the screen's main one; its icon stays still.
function secondary(el: Element): boolean {
  return el.classList.contains("btn") && !el.classList.contains("primary") && !el.classList.contains("danger");
}

function onPointerDown(e: PointerEvent) {
  if (!e.isPrimary || e.button !== 0 || reducedMotion()) return;
  const target = e.target instanceof Element ? e.target.closest(PRESSABLE) : null;
  if (!target || disabled(target) || secondary(target)) return;
  const icon = target.querySelector<SVGElement | HTMLElement>("svg[data-icon], [data-icon].icon");
  if (!icon || typeof icon.animate !== "function") return;
  const name = icon.getAttribute("data-icon") ?? "";
  const { motion, ms } = iconMotion(name, {
    inSidebar: !!target.closest(".nav"),
    spvSync: target.hasAttribute("data-spv-sync"),
  });
  icon.animate(KEYFRAMES[motion], { duration: ms, easing: "ease-out" });
}

/** Installs the one handler for the whole document; answers its removal. */
export function installIconPress(doc: Document = document): () => void {
  doc.addEventListener("pointerdown", onPointerDown, true);
  return () => doc.removeEventListener("pointerdown", onPointerDown, true);
}
