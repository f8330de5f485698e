-- Every amount of a received invoice in its own currency with the lei figures beside them,
-- and the total with VAT and its prepaid part (the payable total_amount is what remains).
ALTER TABLE received_invoices ADD COLUMN net_amount_ron TEXT;
ALTER TABLE received_invoices ADD COLUMN vat_amount_ron TEXT;
ALTER TABLE received_invoices ADD COLUMN total_amount_ron TEXT;
ALTER TABLE received_invoices ADD COLUMN tax_inclusive_amount TEXT;
ALTER TABLE received_invoices ADD COLUMN prepaid_amount TEXT;

-- The invoices filed before: their figures are read again from the kept XML once, at the
-- next start, which empties this list (SQL cannot read the XML).
CREATE TABLE IF NOT EXISTS received_reread_pending (
  received_invoice_id TEXT PRIMARY KEY REFERENCES received_invoices(id) ON DELETE CASCADE
);
INSERT OR IGNORE INTO received_reread_pending (received_invoice_id)
  SELECT id FROM received_invoices WHERE xml_path IS NOT NULL AND TRIM(xml_path) != '';
