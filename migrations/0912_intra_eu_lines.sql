-- The Intrastat thresholds sum the intra-EU goods lines of the year. They are few, but were
-- found by looking up every invoice's lines; these indexes hold only those lines.
CREATE INDEX IF NOT EXISTS idx_lines_intra_eu ON invoice_line_items(invoice_id)
  WHERE vat_category = 'K';
CREATE INDEX IF NOT EXISTS idx_received_vat_lines_intra_eu
  ON received_invoice_vat_lines(received_invoice_id) WHERE vat_category = 'K';
