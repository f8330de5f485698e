-- A ledger line in a foreign currency keeps, beside its amount in that currency, the rate
-- its lei were worked out at, so the audit file states the document's currency on the
-- line. Notes generated before hold neither on an invoice's lines: every generated month
-- is left stale, so the next export makes its notes again (a locked month keeps its own).
ALTER TABLE gl_entry ADD COLUMN exchange_rate TEXT;

UPDATE gl_source_changes SET changes = changes + 1;
