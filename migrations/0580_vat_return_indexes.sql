-- The VAT returns and the statements read a period's invoices with their status, partner,
-- number, currency and total, and account 4428's lines with their note, amounts and rate,
-- over the whole history: with those columns in the index neither table row is looked up.
-- Each index keeps the narrower one's leading columns, so what that one served it serves.
CREATE INDEX IF NOT EXISTS idx_invoices_company_date_vat ON invoices(company_id, issue_date, number, status, id, contact_id, series, full_number, currency, exchange_rate, total_amount);
DROP INDEX IF EXISTS idx_invoices_company_date;
CREATE INDEX IF NOT EXISTS idx_gl_entry_account_amounts ON gl_entry(account_code, journal_pk, debit, credit, tax_percentage);
DROP INDEX IF EXISTS idx_gl_entry_account;
