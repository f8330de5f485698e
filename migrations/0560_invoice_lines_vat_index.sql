-- The VAT returns, the statements and the cash-VAT figures read the same few columns of every
-- VAT line of a period's documents: with them in the index the lines are read from it alone,
-- not looked up one by one in the tables. Each covers what the narrower index served, which
-- goes.
CREATE INDEX IF NOT EXISTS idx_lines_invoice_vat ON invoice_line_items(invoice_id, vat_category, vat_rate, subtotal_amount, vat_amount, revenue_kind, art331_code);
DROP INDEX IF EXISTS idx_lines_invoice_category;
CREATE INDEX IF NOT EXISTS idx_received_vat_lines_vat ON received_invoice_vat_lines(received_invoice_id, vat_category, vat_rate, base_amount, vat_amount);
DROP INDEX IF EXISTS idx_received_vat_lines_invoice;
