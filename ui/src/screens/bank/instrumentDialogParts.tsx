// The pieces the dialogs of the cheques and promissory notes share: the write that closes the
// dialog once done, and the labelled rows.
import { useState, type ReactNode } from "react";
import { DateInput } from "../../components/DateInput";
import { toast } from "../../lib/toast";
import { NumberInput } from "../../components/NumberInput";

/**
 * A dialog's write: `busy` while it runs; then the success toast, `onDone` and the close,
 * or the failure's toast with the dialog left open.
 */
export function useDialogWrite(onDone: () => Promise<unknown>, onClose: () => void) {
  const [busy, setBusy] = useState(false);
  const run = async (write: () => Promise<unknown>, ok: string, failed: string) => {
    setBusy(true);
    try {
      await write();
      toast.success(ok);
      await onDone();
      onClose();
    } catch (e) {
      toast.fail(e, failed);
    } finally {
      setBusy(false);
    }
  };
  return { busy, run };
}

export function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    // biome-ignore lint/a11y/noLabelWithoutControl: the control is the label's child
    <label className="field">
      <span>{label}</span>
      {children}
    </label>
  );
}

/** A date row; the date field carries its own label, so the row is no <label>. */
export function DateRow({
  label,
  ariaLabel,
  name,
  value,
  onChange,
  children,
}: {
  label: string;
  ariaLabel?: string;
  name: string;
  value: string;
  onChange: (v: string) => void;
  children?: ReactNode;
}) {
  return (
    <div className="field">
      <span>{label}</span>
      <DateInput value={value} onChange={onChange} name={name} ariaLabel={ariaLabel ?? label} />
      {children}
    </div>
  );
}

export function AmountInput({
  name,
  min,
  placeholder,
  value,
  onChange,
}: {
  name: string;
  min: string;
  placeholder: string;
  value: string;
  onChange: (v: string) => void;
}) {
  return <NumberInput name={name} data-min={min} placeholder={placeholder} value={value} onChange={onChange} />;
}
