-- The intra-EU statement and the indicators read only the lines of one VAT category of a
-- month's invoices: with the category beside the invoice in the index, the other lines are
-- passed over without reading them.
CREATE INDEX IF NOT EXISTS idx_lines_invoice_category ON invoice_line_items(invoice_id, vat_category);
