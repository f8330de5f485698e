-- Inclusive bounds of the company's cash-VAT regime; NULL leaves that side open.
ALTER TABLE companies ADD COLUMN cash_vat_start TEXT;
ALTER TABLE companies ADD COLUMN cash_vat_end TEXT;
