-- The ageing of receivables matches every invoice of the history with its payments. This
-- index holds every column it reads of the invoices it ages, in the order of the invoice's
-- id, the order the payments' index keeps: the two are merged as they are read, and no
-- invoice is looked up in the table.
CREATE INDEX IF NOT EXISTS idx_invoices_company_aging ON invoices(company_id, id, issue_date,
    status, total_amount, number, contact_id, due_date, storno_of_invoice_id, currency,
    exchange_rate, full_number)
  WHERE status IN ('QUEUED', 'SUBMITTED', 'VALIDATED', 'STORNED');
