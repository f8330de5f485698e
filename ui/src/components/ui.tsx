// Small building blocks shared by the screens.
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useRef,
  useState,
  useSyncExternalStore,
  type ReactNode,
} from "react";
import { useTranslation } from "react-i18next";
import { errorText } from "../api";
import { type CloseGate, createCloseGate } from "./closeGate";

export function PageHead({ title, line, actions }: { title: ReactNode; line?: ReactNode; actions?: ReactNode }) {
  return (
    <header className="page-head">
      <div>
        <h1>{title}</h1>
        {line ? <p className="muted">{line}</p> : null}
      </div>
      {actions ? <div className="actions">{actions}</div> : null}
    </header>
  );
}

export function QueryErrorBanner({ error, label, onRetry }: { error: unknown; label?: string; onRetry?: () => void }) {
  const { t } = useTranslation();
  const message = error ? errorText(error, t("shared.queryError.unknown")) : t("shared.queryError.unknown");
  return (
    <div className="banner danger" role="alert">
      {t("shared.queryError.message", { label: label ?? t("shared.queryError.defaultLabel"), message })}
      {onRetry ? (
        <button className="btn small" onClick={onRetry}>
          {t("shared.queryError.retry")}
        </button>
      ) : null}
    </div>
  );
}

export function NeedsCompany({ title, message }: { title: string; message?: string }) {
  const { t } = useTranslation();
  return (
    <div className="page">
      <PageHead title={title} />
      <p className="muted">{message ?? t("shared.common.selectCompany")}</p>
    </div>
  );
}

const CLOSE_MS = 140;

function reducedMotion(): boolean {
  return !!window.matchMedia?.("(prefers-reduced-motion: reduce)").matches;
}

/**
 * A close that first marks the modal closing and calls `onClose` 140 ms later (at once
 * under reduced motion); further requests meanwhile are ignored.
 */
export function useAnimatedClose(onClose: () => void): { closing: boolean; requestClose: () => void } {
  const [closing, setClosing] = useState(false);
  const pending = useRef(false);
  const latest = useRef(onClose);
  latest.current = onClose;
  const timer = useRef<ReturnType<typeof setTimeout>>();
  useEffect(() => () => clearTimeout(timer.current), []);
  const requestClose = useCallback(() => {
    if (pending.current) return;
    pending.current = true;
    if (reducedMotion()) return latest.current();
    setClosing(true);
    timer.current = setTimeout(() => latest.current(), CLOSE_MS);
  }, []);
  return { closing, requestClose };
}

const ModalClose = createContext<() => void>(() => {});

/** The animated close of the modal around the caller (for its cancel buttons). */
export function useModalClose(): () => void {
  return useContext(ModalClose);
}

/** A modal with focus kept inside; closes, animated, on the backdrop and on Escape. */
// How many dialogs are open: while one is, toasts stand clear of its buttons.
let openModals = 0;
const modalListeners = new Set<() => void>();
function countModal(delta: number) {
  openModals += delta;
  for (const l of modalListeners) l();
}
export function useModalOpen(): boolean {
  return useSyncExternalStore(
    (l) => {
      modalListeners.add(l);
      return () => modalListeners.delete(l);
    },
    () => openModals > 0,
  );
}

export function Modal({
  title,
  onClose,
  children,
  width,
  busy = false,
  failed = false,
}: {
  title: string;
  onClose: () => void;
  children: ReactNode;
  width?: number;
  /** While saving, a close waits for the save; `failed` (its error on show) keeps it open. */
  busy?: boolean;
  failed?: boolean;
}) {
  const box = useRef<HTMLDivElement>(null);
  const { closing, requestClose: animatedClose } = useAnimatedClose(onClose);
  const busyNow = useRef(busy);
  busyNow.current = busy;
  const gate = useRef<CloseGate>();
  gate.current ??= createCloseGate(animatedClose);
  const requestClose = useCallback(() => gate.current?.request(busyNow.current), []);
  useEffect(() => {
    if (!busy) gate.current?.settled(failed);
  }, [busy, failed]);
  useEffect(() => {
    countModal(1);
    return () => countModal(-1);
  }, []);
  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    if (box.current && !box.current.contains(document.activeElement)) {
      const first = box.current.querySelector<HTMLElement>("input, select, textarea, button");
      (first ?? box.current).focus({ preventScroll: true });
    }
    return () => {
      if (before && document.contains(before)) before.focus({ preventScroll: true });
    };
  }, []);
  // Esc closes the topmost dialog wherever the focus is (a click on the backdrop's text or a
  // field that lost its focus leaves it outside the dialog); a pop-over inside that handles
  // Esc itself stops it first.
  useEffect(() => {
    const onEscape = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || e.defaultPrevented) return;
      const all = document.querySelectorAll(".modal-backdrop .modal");
      if (all[all.length - 1] !== box.current) return;
      e.preventDefault();
      requestClose();
    };
    document.addEventListener("keydown", onEscape);
    return () => document.removeEventListener("keydown", onEscape);
  }, [requestClose]);
  const onKey = (e: React.KeyboardEvent) => {
    if (e.key !== "Tab" || !box.current) return;
    const items = Array.from(
      box.current.querySelectorAll<HTMLElement>(
        'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])',
      ),
    ).filter((el) => el.offsetParent !== null);
    if (items.length === 0) {
      e.preventDefault();
      return;
    }
    const i = items.indexOf(document.activeElement as HTMLElement);
    const next = e.shiftKey ? (i <= 0 ? items.length - 1 : i - 1) : i === items.length - 1 ? 0 : i + 1;
    e.preventDefault();
    items[next].focus();
  };
  return (
    <div
      className={closing ? "modal-backdrop closing" : "modal-backdrop"}
      onMouseDown={(e) => e.target === e.currentTarget && requestClose()}
    >
      <div
        className="modal"
        role="dialog"
        aria-label={title}
        ref={box}
        tabIndex={-1}
        onKeyDown={onKey}
        style={width ? { width } : undefined}
      >
        <h2>{title}</h2>
        <ModalClose.Provider value={requestClose}>{children}</ModalClose.Provider>
      </div>
    </div>
  );
}

/**
 * The foot of a form dialog: the save's failure, if any, then close, any further actions,
 * and save. Both wait while `saving`, when `busyLabel` stands in for `saveLabel`; `canSave`
 * false holds the save back until the form is complete. Without `onSave` the save is the
 * form's submit button, so Enter in a field saves.
 */
export function FormFoot({
  error,
  saving = false,
  closeLabel,
  onClose,
  saveLabel,
  busyLabel,
  canSave = true,
  onSave,
  tone = "primary",
  wide,
  extra,
}: {
  error?: string | null;
  saving?: boolean;
  closeLabel: string;
  onClose: () => void;
  saveLabel: string;
  busyLabel?: string;
  canSave?: boolean;
  onSave?: () => unknown;
  tone?: "primary" | "danger";
  wide?: boolean;
  extra?: ReactNode;
}) {
  const span = wide ? " wide" : "";
  return (
    <>
      {error ? (
        <div className={`banner danger${span}`} role="alert">
          {error}
        </div>
      ) : null}
      <div className={`row end${span}`}>
        <button type="button" className="btn" onClick={onClose} disabled={saving}>
          {closeLabel}
        </button>
        {extra}
        <button
          type={onSave ? undefined : "submit"}
          className={`btn ${tone}`}
          onClick={onSave ? () => void onSave() : undefined}
          disabled={saving || !canSave}
        >
          {saving && busyLabel ? busyLabel : saveLabel}
        </button>
      </div>
    </>
  );
}

export function Chip({
  tone,
  children,
}: {
  tone?: "ok" | "warn" | "danger" | "muted" | "accent";
  children: ReactNode;
}) {
  return <span className={`chip ${tone ?? "muted"}`}>{children}</span>;
}
