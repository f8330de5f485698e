-- VAT another state charged on a received invoice (a French supplier's 5.5 %, say): it is
-- reclaimed from that state, never deducted here, so it is kept apart from the VAT lines
-- that the returns read; the ledger books it with the cost.
CREATE TABLE IF NOT EXISTS received_invoice_foreign_vat (
  id TEXT PRIMARY KEY,
  received_invoice_id TEXT NOT NULL REFERENCES received_invoices(id) ON DELETE CASCADE,
  state TEXT NOT NULL,
  vat_rate TEXT NOT NULL,
  vat_category TEXT NOT NULL,
  base_amount TEXT NOT NULL,
  vat_amount TEXT NOT NULL,
  account_code TEXT
);
CREATE INDEX IF NOT EXISTS idx_received_foreign_vat_invoice
  ON received_invoice_foreign_vat(received_invoice_id);

-- Invoices from suppliers with another state's VAT id are read again from their XML at the
-- next start: their foreign VAT leaves the VAT lines, and a rate such as 5.5 kept rounded
-- to 6 gets its decimals back.
INSERT OR IGNORE INTO received_reread_pending (received_invoice_id)
  SELECT id FROM received_invoices
  WHERE xml_path IS NOT NULL AND TRIM(xml_path) != ''
    AND UPPER(SUBSTR(TRIM(issuer_cui), 1, 2)) GLOB '[A-Z][A-Z]'
    AND UPPER(SUBSTR(TRIM(issuer_cui), 1, 2)) != 'RO'
    AND TRIM(issuer_cui) GLOB '*[0-9]*';
