-- The stornos of an invoice are looked up on every write of an invoice, its lines and its
-- payments (the months their notes are in). Most invoices are no storno: an index of the
-- stornos alone stays small, and the planner's statistics, which count every invoice
-- without one as a single value, never make that look-up read the whole table.
DROP INDEX IF EXISTS idx_invoices_storno_of;
CREATE INDEX idx_invoices_storno_of ON invoices(storno_of_invoice_id)
  WHERE storno_of_invoice_id IS NOT NULL;

-- An invoice moving between the statuses the ageing reads, and changing nothing else it
-- holds, keeps its ageing row but for the status: the row's day and sums come from what did
-- not change. Every other change writes the row again from what is stored.
DROP TRIGGER aging_receivables_invoice_update;
CREATE TRIGGER aging_receivables_invoice_update AFTER UPDATE OF id, company_id,
    status, total_amount, contact_id, due_date, storno_of_invoice_id, currency, exchange_rate,
    full_number, issue_date, number ON invoices
WHEN NOT (OLD.status IN ('QUEUED', 'SUBMITTED', 'VALIDATED', 'STORNED')
    AND NEW.status IN ('QUEUED', 'SUBMITTED', 'VALIDATED', 'STORNED')
    AND OLD.id IS NEW.id AND OLD.company_id IS NEW.company_id
    AND OLD.total_amount IS NEW.total_amount AND typeof(OLD.total_amount) = typeof(NEW.total_amount)
    AND OLD.contact_id IS NEW.contact_id AND OLD.due_date IS NEW.due_date
    AND OLD.storno_of_invoice_id IS NEW.storno_of_invoice_id AND OLD.currency IS NEW.currency
    AND OLD.exchange_rate IS NEW.exchange_rate AND OLD.full_number IS NEW.full_number
    AND OLD.issue_date IS NEW.issue_date AND typeof(OLD.issue_date) = typeof(NEW.issue_date)
    AND OLD.number IS NEW.number)
BEGIN
  DELETE FROM aging_receivables WHERE invoice_id IN (OLD.id, NEW.id);
  INSERT INTO aging_receivables SELECT * FROM aging_receivable_rows WHERE invoice_id = NEW.id;
END;

CREATE TRIGGER aging_receivables_invoice_status AFTER UPDATE OF status ON invoices
WHEN OLD.status IN ('QUEUED', 'SUBMITTED', 'VALIDATED', 'STORNED')
    AND NEW.status IN ('QUEUED', 'SUBMITTED', 'VALIDATED', 'STORNED')
    AND OLD.id IS NEW.id AND OLD.company_id IS NEW.company_id
    AND OLD.total_amount IS NEW.total_amount AND typeof(OLD.total_amount) = typeof(NEW.total_amount)
    AND OLD.contact_id IS NEW.contact_id AND OLD.due_date IS NEW.due_date
    AND OLD.storno_of_invoice_id IS NEW.storno_of_invoice_id AND OLD.currency IS NEW.currency
    AND OLD.exchange_rate IS NEW.exchange_rate AND OLD.full_number IS NEW.full_number
    AND OLD.issue_date IS NEW.issue_date AND typeof(OLD.issue_date) = typeof(NEW.issue_date)
    AND OLD.number IS NEW.number
BEGIN
  UPDATE aging_receivables SET status = NEW.status WHERE invoice_id = NEW.id;
END;
