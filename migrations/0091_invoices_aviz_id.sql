-- The delivery note an invoice was issued from.
ALTER TABLE invoices ADD COLUMN aviz_id TEXT REFERENCES avize(id);

CREATE INDEX IF NOT EXISTS idx_invoices_aviz_id ON invoices(aviz_id);
