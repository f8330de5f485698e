// The full-window frame both viewers share: a bar, a body, focus kept inside, and a close
// on Escape, on the close button and on a press on the backdrop.
import { type ReactNode, useEffect, useRef } from "react";

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

export function ViewerFrame({
  name,
  testId,
  onClose,
  onEscape,
  bar,
  children,
}: {
  name: string;
  testId: string;
  onClose: () => void;
  /** Answers true when it used the key itself (an open search closes first). */
  onEscape?: () => boolean;
  bar: ReactNode;
  children: ReactNode;
}) {
  const box = useRef<HTMLDivElement>(null);
  const latest = useRef({ onClose, onEscape });
  latest.current = { onClose, onEscape };
  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    box.current?.focus({ preventScroll: true });
    // Escape is taken wherever the focus is: a control that went away leaves it on the page.
    const onEscapeKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.stopPropagation();
      if (latest.current.onEscape?.()) box.current?.focus({ preventScroll: true });
      else latest.current.onClose();
    };
    window.addEventListener("keydown", onEscapeKey, true);
    return () => {
      window.removeEventListener("keydown", onEscapeKey, true);
      if (before && document.contains(before)) before.focus({ preventScroll: true });
    };
  }, []);
  const onKey = (e: React.KeyboardEvent) => {
    if (e.key !== "Tab" || !box.current) return;
    const items = Array.from(box.current.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
      (el) => el.offsetParent !== null,
    );
    e.preventDefault();
    if (items.length === 0) return;
    const i = items.indexOf(document.activeElement as HTMLElement);
    const next = e.shiftKey ? (i <= 0 ? items.length - 1 : i - 1) : i === items.length - 1 ? 0 : i + 1;
    items[next].focus();
  };
  return (
    <div className="viewer-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div
        className="viewer"
        role="dialog"
        aria-modal="true"
        aria-label={name}
        data-testid={testId}
        ref={box}
        tabIndex={-1}
        onKeyDown={onKey}
      >
        <div className="viewer-bar">{bar}</div>
        <div className="viewer-body">{children}</div>
      </div>
    </div>
  );
}
