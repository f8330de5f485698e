ALTER TABLE invoices ADD COLUMN storno_of_invoice_id TEXT REFERENCES invoices(id);
CREATE INDEX IF NOT EXISTS idx_invoices_storno_of ON invoices(storno_of_invoice_id);

-- Older stornos name the corrected invoice only in their notes: "STORNO_OF:<full number>|...".
UPDATE invoices
SET storno_of_invoice_id = (
    SELECT o.id
    FROM invoices AS o
    WHERE o.company_id = invoices.company_id
      AND o.id <> invoices.id
      AND o.full_number = trim(replace(replace(
          CASE WHEN instr(substr(invoices.notes, 11), '|') > 0
              THEN substr(substr(invoices.notes, 11), 1, instr(substr(invoices.notes, 11), '|') - 1)
              ELSE substr(invoices.notes, 11)
          END, char(10), ''), char(13), ''), ' ')
    LIMIT 1)
WHERE notes LIKE 'STORNO_OF:%'
  AND storno_of_invoice_id IS NULL;
