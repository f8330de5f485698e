// The close mark and the close button of a dialog, both through its animated close.
import { useModalClose } from "./ui";

export function CloseMark({ label }: { label: string }) {
  const close = useModalClose();
  return (
    <button type="button" className="btn small modal-x" aria-label={label} onClick={close}>
      ×
    </button>
  );
}

export function CloseButton({ label }: { label: string }) {
  const close = useModalClose();
  return (
    <button type="button" className="btn" onClick={close}>
      {label}
    </button>
  );
}
