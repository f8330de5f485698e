// The fields the schedule screens' dialogs are made of, bound to one member of the dialog's state.
import { MonthInput } from "../MonthInput";
import { NumberInput } from "../NumberInput";

/** A labelled text field of a schedule dialog. */
export function TextField({
  label,
  placeholder,
  value,
  onChange,
}: {
  label: string;
  placeholder?: string;
  value: string;
  onChange: (value: string) => void;
}) {
  return (
    <label>
      {label}
      <input placeholder={placeholder} value={value} onChange={(e) => onChange(e.target.value)} />
    </label>
  );
}

/** A labelled amount of a schedule dialog, typed the Romanian way. */
export function AmountField({
  label,
  name,
  value,
  onChange,
}: {
  label: string;
  name: string;
  value: string;
  onChange: (value: string) => void;
}) {
  return (
    <label>
      {label}
      <NumberInput name={name} value={value} onChange={onChange} />
    </label>
  );
}

/** A labelled month of a schedule dialog. */
export function MonthField({
  label,
  value,
  onChange,
}: {
  label: string;
  value: string;
  onChange: (value: string) => void;
}) {
  return (
    <label>
      {label}
      <MonthInput value={value} onChange={onChange} />
    </label>
  );
}

/** The value and change handler of one text member of a dialog's state, for its field. */
export function bindField<V>(v: V, setV: (next: V) => void) {
  return (key: keyof V & string) => ({
    value: String(v[key] ?? ""),
    onChange: (x: string) => setV({ ...v, [key]: x }),
  });
}
