// A row's menu button and the menu it opens, closed by a click outside.
import { useEffect, useRef } from "react";

export function RowMenu({
  open,
  onToggle,
  onClose,
  label,
  children,
}: {
  open: boolean;
  onToggle: () => void;
  onClose: () => void;
  label: string;
  children: React.ReactNode;
}) {
  const box = useRef<HTMLSpanElement>(null);
  useEffect(() => {
    if (!open) return;
    const outside = (e: MouseEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) onClose();
    };
    document.addEventListener("mousedown", outside);
    return () => document.removeEventListener("mousedown", outside);
  }, [open, onClose]);
  return (
    <span className="row-menu" ref={box}>
      <button className="btn small" aria-label={label} aria-expanded={open} onClick={onToggle}>
        ⋯
      </button>
      {open ? (
        <span className="popover menu right" role="menu">
          {children}
        </span>
      ) : null}
    </span>
  );
}
