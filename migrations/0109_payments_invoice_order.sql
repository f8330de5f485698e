-- Each invoice's payments in the order the lists show them (latest payment date first),
-- with every other column after the order, so a company's summaries stream from one query
-- without a sort or a look-up of each row. It replaces the index on the invoice alone,
-- which is its first column.
CREATE INDEX IF NOT EXISTS idx_payments_invoice_order
    ON payments(invoice_id, paid_at DESC, created_at DESC, id DESC,
                company_id, amount, currency, method, reference, notes);
DROP INDEX IF EXISTS idx_payments_invoice;
