-- The VAT returns and the statements read a period's received invoices by company and
-- date; with only the company and status in an index, every year of the file was read to
-- find the period's.
CREATE INDEX IF NOT EXISTS idx_received_company_date ON received_invoices(company_id, issue_date);
