-- NULL where the document did not give them; the ledger skips such invoices until they are filled.
ALTER TABLE received_invoices ADD COLUMN net_amount TEXT;
ALTER TABLE received_invoices ADD COLUMN vat_amount TEXT;

CREATE TABLE IF NOT EXISTS received_invoice_vat_lines (
    id TEXT PRIMARY KEY,
    received_invoice_id TEXT NOT NULL REFERENCES received_invoices(id) ON DELETE CASCADE,
    vat_rate TEXT NOT NULL,
    vat_category TEXT NOT NULL,
    base_amount TEXT NOT NULL,
    vat_amount TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_received_vat_lines_invoice ON received_invoice_vat_lines(received_invoice_id);
