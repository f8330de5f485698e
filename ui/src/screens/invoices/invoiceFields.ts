// What the invoice editor holds while the user types, and what the server's check answers.
import { newLine, type EditorLine } from "../../components/lineItems";
import type { PickedContact } from "../../components/pickers";
import { localToday } from "../../lib/format";
import { addDays } from "./rules";

export interface Check {
  isValid: boolean;
  errors: string[];
  warnings: string[];
}

export interface FormFields {
  buyer: PickedContact | null;
  series: string;
  issueDate: string;
  dueDate: string;
  dueTouched: boolean;
  currency: string;
  rate: string;
  notes: string;
  ubl: string;
  method: string;
  iban: string;
  reference: string;
  advance: boolean;
  lines: EditorLine[];
}

export function emptyFields(): FormFields {
  const today = localToday();
  return {
    buyer: null,
    series: "",
    issueDate: today,
    dueDate: addDays(today, 30),
    dueTouched: false,
    currency: "RON",
    rate: "",
    notes: "",
    ubl: "30",
    method: "ot",
    iban: "",
    reference: "",
    advance: false,
    lines: [newLine(true)],
  };
}
