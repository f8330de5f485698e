-- TVA la încasare: on the company it defers collected VAT, on a supplier the buyer's deduction.
ALTER TABLE companies ADD COLUMN cash_vat INTEGER NOT NULL DEFAULT 0;
ALTER TABLE contacts ADD COLUMN cash_vat INTEGER NOT NULL DEFAULT 0;
