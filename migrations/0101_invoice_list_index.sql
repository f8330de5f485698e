-- The invoice list of one company, newest first, one page at a time.
CREATE INDEX IF NOT EXISTS idx_invoices_company_date ON invoices(company_id, issue_date, number);
