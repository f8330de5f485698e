-- A generated month goes stale only when something its notes are made from changes: the
-- documents dated in it, the rows hanging off them, and the documents of other months
-- whose notes read them (an invoice's payments and stornos, the finals settled against an
-- advance and their payments, the fiscal receipts linked to it). A contact, the accounts a
-- company maps its services to and its cash-VAT settings are read by every month of the
-- company. Period locks change no note, so locking or unlocking a month leaves every month
-- as it was; a document written while its month is locked still counts.
--
-- Each write stamps the (company, month) it can alter, '*' standing for every month of the
-- company, with the tick of the clock in gl_source_changes. A whole-month generation records
-- the tick it read and moves the clock on in its own transaction, so a write after it has a
-- later tick; a stamp that already holds the tick is left as it is, so a bulk import writes
-- each month's stamp once. The file's own count stays the fallback: bumping it still makes
-- every month stale, and without its row no month is current. The company row counts only
-- for the columns the generator reads, as its invoice counters change with every invoice.
ALTER TABLE gl_source_changes ADD COLUMN tick INTEGER NOT NULL DEFAULT 0;
ALTER TABLE gl_generated_months ADD COLUMN source_tick INTEGER;

-- No key to companies: a company's contacts are deleted with it, and their stamps would
-- then refer to a row already gone.
CREATE TABLE IF NOT EXISTS gl_source_months (
    company_id TEXT NOT NULL,
    month TEXT NOT NULL,
    changed_at INTEGER NOT NULL,
    PRIMARY KEY (company_id, month)
) WITHOUT ROWID;

-- An advance's settlements are found from the advance when it changes.
CREATE INDEX IF NOT EXISTS idx_adv_settlements_of_advance
    ON advance_invoice_settlements(advance_invoice_id);
CREATE INDEX IF NOT EXISTS idx_adv_recv_settle_of_advance
    ON advance_received_settlements(advance_received_id);

DROP TRIGGER IF EXISTS invoices_gl_source_insert;
DROP TRIGGER IF EXISTS invoices_gl_source_update;
DROP TRIGGER IF EXISTS invoices_gl_source_delete;
DROP TRIGGER IF EXISTS invoice_line_items_gl_source_insert;
DROP TRIGGER IF EXISTS invoice_line_items_gl_source_update;
DROP TRIGGER IF EXISTS invoice_line_items_gl_source_delete;
DROP TRIGGER IF EXISTS advance_invoice_settlements_gl_source_insert;
DROP TRIGGER IF EXISTS advance_invoice_settlements_gl_source_update;
DROP TRIGGER IF EXISTS advance_invoice_settlements_gl_source_delete;
DROP TRIGGER IF EXISTS advance_received_settlements_gl_source_insert;
DROP TRIGGER IF EXISTS advance_received_settlements_gl_source_update;
DROP TRIGGER IF EXISTS advance_received_settlements_gl_source_delete;
DROP TRIGGER IF EXISTS companies_gl_source_insert;
DROP TRIGGER IF EXISTS companies_gl_source_update;
DROP TRIGGER IF EXISTS companies_gl_source_delete;
DROP TRIGGER IF EXISTS contacts_gl_source_insert;
DROP TRIGGER IF EXISTS contacts_gl_source_update;
DROP TRIGGER IF EXISTS contacts_gl_source_delete;
DROP TRIGGER IF EXISTS fiscal_receipts_gl_source_insert;
DROP TRIGGER IF EXISTS fiscal_receipts_gl_source_update;
DROP TRIGGER IF EXISTS fiscal_receipts_gl_source_delete;
DROP TRIGGER IF EXISTS fiscal_receipt_invoice_links_gl_source_insert;
DROP TRIGGER IF EXISTS fiscal_receipt_invoice_links_gl_source_update;
DROP TRIGGER IF EXISTS fiscal_receipt_invoice_links_gl_source_delete;
DROP TRIGGER IF EXISTS fiscal_receipt_vat_lines_gl_source_insert;
DROP TRIGGER IF EXISTS fiscal_receipt_vat_lines_gl_source_update;
DROP TRIGGER IF EXISTS fiscal_receipt_vat_lines_gl_source_delete;
DROP TRIGGER IF EXISTS fx_revaluation_gl_source_insert;
DROP TRIGGER IF EXISTS fx_revaluation_gl_source_update;
DROP TRIGGER IF EXISTS fx_revaluation_gl_source_delete;
DROP TRIGGER IF EXISTS payments_gl_source_insert;
DROP TRIGGER IF EXISTS payments_gl_source_update;
DROP TRIGGER IF EXISTS payments_gl_source_delete;
DROP TRIGGER IF EXISTS received_invoices_gl_source_insert;
DROP TRIGGER IF EXISTS received_invoices_gl_source_update;
DROP TRIGGER IF EXISTS received_invoices_gl_source_delete;
DROP TRIGGER IF EXISTS received_invoice_payments_gl_source_insert;
DROP TRIGGER IF EXISTS received_invoice_payments_gl_source_update;
DROP TRIGGER IF EXISTS received_invoice_payments_gl_source_delete;
DROP TRIGGER IF EXISTS received_invoice_vat_lines_gl_source_insert;
DROP TRIGGER IF EXISTS received_invoice_vat_lines_gl_source_update;
DROP TRIGGER IF EXISTS received_invoice_vat_lines_gl_source_delete;
DROP TRIGGER IF EXISTS period_locks_gl_source_insert;
DROP TRIGGER IF EXISTS period_locks_gl_source_update;
DROP TRIGGER IF EXISTS period_locks_gl_source_delete;

CREATE TRIGGER invoices_gl_source_insert AFTER INSERT ON invoices
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices WHERE id = NEW.id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) AS month FROM payments WHERE invoice_id = NEW.id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices
      WHERE storno_of_invoice_id = NEW.id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_invoice_settlements s
      JOIN invoices f ON f.id = s.final_invoice_id WHERE s.advance_invoice_id = NEW.id
    UNION ALL SELECT p.company_id, substr(p.paid_at, 1, 7) FROM advance_invoice_settlements s
      JOIN payments p ON p.invoice_id = s.final_invoice_id WHERE s.advance_invoice_id = NEW.id
    UNION ALL SELECT r.company_id, substr(r.report_date, 1, 7) FROM fiscal_receipt_invoice_links l
      JOIN fiscal_receipts r ON r.id = l.receipt_id WHERE l.invoice_id = NEW.id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER invoices_gl_source_update AFTER UPDATE ON invoices
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices WHERE id = NEW.id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) AS month FROM payments WHERE invoice_id = NEW.id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices
      WHERE storno_of_invoice_id = NEW.id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_invoice_settlements s
      JOIN invoices f ON f.id = s.final_invoice_id WHERE s.advance_invoice_id = NEW.id
    UNION ALL SELECT p.company_id, substr(p.paid_at, 1, 7) FROM advance_invoice_settlements s
      JOIN payments p ON p.invoice_id = s.final_invoice_id WHERE s.advance_invoice_id = NEW.id
    UNION ALL SELECT r.company_id, substr(r.report_date, 1, 7) FROM fiscal_receipt_invoice_links l
      JOIN fiscal_receipts r ON r.id = l.receipt_id WHERE l.invoice_id = NEW.id
    UNION ALL SELECT OLD.company_id AS company_id, substr(OLD.issue_date, 1, 7) AS month
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices WHERE id = OLD.id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) AS month FROM payments WHERE invoice_id = OLD.id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices
      WHERE storno_of_invoice_id = OLD.id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_invoice_settlements s
      JOIN invoices f ON f.id = s.final_invoice_id WHERE s.advance_invoice_id = OLD.id
    UNION ALL SELECT p.company_id, substr(p.paid_at, 1, 7) FROM advance_invoice_settlements s
      JOIN payments p ON p.invoice_id = s.final_invoice_id WHERE s.advance_invoice_id = OLD.id
    UNION ALL SELECT r.company_id, substr(r.report_date, 1, 7) FROM fiscal_receipt_invoice_links l
      JOIN fiscal_receipts r ON r.id = l.receipt_id WHERE l.invoice_id = OLD.id
  ) WHERE company_id IS NOT NULL AND OLD.id IS NOT NEW.id
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER invoices_gl_source_delete AFTER DELETE ON invoices
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices WHERE id = OLD.id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) AS month FROM payments WHERE invoice_id = OLD.id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices
      WHERE storno_of_invoice_id = OLD.id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_invoice_settlements s
      JOIN invoices f ON f.id = s.final_invoice_id WHERE s.advance_invoice_id = OLD.id
    UNION ALL SELECT p.company_id, substr(p.paid_at, 1, 7) FROM advance_invoice_settlements s
      JOIN payments p ON p.invoice_id = s.final_invoice_id WHERE s.advance_invoice_id = OLD.id
    UNION ALL SELECT r.company_id, substr(r.report_date, 1, 7) FROM fiscal_receipt_invoice_links l
      JOIN fiscal_receipts r ON r.id = l.receipt_id WHERE l.invoice_id = OLD.id
    UNION ALL SELECT OLD.company_id AS company_id, substr(OLD.issue_date, 1, 7) AS month
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER invoice_line_items_gl_source_insert AFTER INSERT ON invoice_line_items
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices WHERE id = NEW.invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) AS month FROM payments WHERE invoice_id = NEW.invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices
      WHERE storno_of_invoice_id = NEW.invoice_id
    UNION ALL SELECT r.company_id, substr(r.report_date, 1, 7) FROM fiscal_receipt_invoice_links l
      JOIN fiscal_receipts r ON r.id = l.receipt_id WHERE l.invoice_id = NEW.invoice_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER invoice_line_items_gl_source_update AFTER UPDATE ON invoice_line_items
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices WHERE id = NEW.invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) AS month FROM payments WHERE invoice_id = NEW.invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices
      WHERE storno_of_invoice_id = NEW.invoice_id
    UNION ALL SELECT r.company_id, substr(r.report_date, 1, 7) FROM fiscal_receipt_invoice_links l
      JOIN fiscal_receipts r ON r.id = l.receipt_id WHERE l.invoice_id = NEW.invoice_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices WHERE id = OLD.invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) AS month FROM payments WHERE invoice_id = OLD.invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices
      WHERE storno_of_invoice_id = OLD.invoice_id
    UNION ALL SELECT r.company_id, substr(r.report_date, 1, 7) FROM fiscal_receipt_invoice_links l
      JOIN fiscal_receipts r ON r.id = l.receipt_id WHERE l.invoice_id = OLD.invoice_id
  ) WHERE company_id IS NOT NULL AND OLD.invoice_id IS NOT NEW.invoice_id
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER invoice_line_items_gl_source_delete AFTER DELETE ON invoice_line_items
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices WHERE id = OLD.invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) AS month FROM payments WHERE invoice_id = OLD.invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices
      WHERE storno_of_invoice_id = OLD.invoice_id
    UNION ALL SELECT r.company_id, substr(r.report_date, 1, 7) FROM fiscal_receipt_invoice_links l
      JOIN fiscal_receipts r ON r.id = l.receipt_id WHERE l.invoice_id = OLD.invoice_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER payments_gl_source_insert AFTER INSERT ON payments
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(paid_at, 1, 7) AS month FROM payments WHERE invoice_id = NEW.invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices
      WHERE storno_of_invoice_id = NEW.invoice_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER payments_gl_source_update AFTER UPDATE ON payments
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(paid_at, 1, 7) AS month FROM payments WHERE invoice_id = NEW.invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices
      WHERE storno_of_invoice_id = NEW.invoice_id
    UNION ALL SELECT OLD.company_id AS company_id, substr(OLD.paid_at, 1, 7) AS month
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(paid_at, 1, 7) AS month FROM payments WHERE invoice_id = OLD.invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices
      WHERE storno_of_invoice_id = OLD.invoice_id
  ) WHERE company_id IS NOT NULL AND OLD.invoice_id IS NOT NEW.invoice_id
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER payments_gl_source_delete AFTER DELETE ON payments
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(paid_at, 1, 7) AS month FROM payments WHERE invoice_id = OLD.invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices
      WHERE storno_of_invoice_id = OLD.invoice_id
    UNION ALL SELECT OLD.company_id AS company_id, substr(OLD.paid_at, 1, 7) AS month
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER advance_invoice_settlements_gl_source_insert AFTER INSERT ON advance_invoice_settlements
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices WHERE id = NEW.final_invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) AS month FROM payments WHERE invoice_id = NEW.final_invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices
      WHERE storno_of_invoice_id = NEW.final_invoice_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_invoice_settlements s
      JOIN invoices f ON f.id = s.final_invoice_id WHERE s.advance_invoice_id = NEW.final_invoice_id
    UNION ALL SELECT p.company_id, substr(p.paid_at, 1, 7) FROM advance_invoice_settlements s
      JOIN payments p ON p.invoice_id = s.final_invoice_id WHERE s.advance_invoice_id = NEW.final_invoice_id
    UNION ALL SELECT r.company_id, substr(r.report_date, 1, 7) FROM fiscal_receipt_invoice_links l
      JOIN fiscal_receipts r ON r.id = l.receipt_id WHERE l.invoice_id = NEW.final_invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices WHERE id = NEW.advance_invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) AS month FROM payments WHERE invoice_id = NEW.advance_invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices
      WHERE storno_of_invoice_id = NEW.advance_invoice_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_invoice_settlements s
      JOIN invoices f ON f.id = s.final_invoice_id WHERE s.advance_invoice_id = NEW.advance_invoice_id
    UNION ALL SELECT p.company_id, substr(p.paid_at, 1, 7) FROM advance_invoice_settlements s
      JOIN payments p ON p.invoice_id = s.final_invoice_id WHERE s.advance_invoice_id = NEW.advance_invoice_id
    UNION ALL SELECT r.company_id, substr(r.report_date, 1, 7) FROM fiscal_receipt_invoice_links l
      JOIN fiscal_receipts r ON r.id = l.receipt_id WHERE l.invoice_id = NEW.advance_invoice_id
    UNION ALL SELECT NEW.company_id, substr(issue_date, 1, 7) FROM invoices WHERE id = NEW.final_invoice_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER advance_invoice_settlements_gl_source_update AFTER UPDATE ON advance_invoice_settlements
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices WHERE id = NEW.final_invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) AS month FROM payments WHERE invoice_id = NEW.final_invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices
      WHERE storno_of_invoice_id = NEW.final_invoice_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_invoice_settlements s
      JOIN invoices f ON f.id = s.final_invoice_id WHERE s.advance_invoice_id = NEW.final_invoice_id
    UNION ALL SELECT p.company_id, substr(p.paid_at, 1, 7) FROM advance_invoice_settlements s
      JOIN payments p ON p.invoice_id = s.final_invoice_id WHERE s.advance_invoice_id = NEW.final_invoice_id
    UNION ALL SELECT r.company_id, substr(r.report_date, 1, 7) FROM fiscal_receipt_invoice_links l
      JOIN fiscal_receipts r ON r.id = l.receipt_id WHERE l.invoice_id = NEW.final_invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices WHERE id = NEW.advance_invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) AS month FROM payments WHERE invoice_id = NEW.advance_invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices
      WHERE storno_of_invoice_id = NEW.advance_invoice_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_invoice_settlements s
      JOIN invoices f ON f.id = s.final_invoice_id WHERE s.advance_invoice_id = NEW.advance_invoice_id
    UNION ALL SELECT p.company_id, substr(p.paid_at, 1, 7) FROM advance_invoice_settlements s
      JOIN payments p ON p.invoice_id = s.final_invoice_id WHERE s.advance_invoice_id = NEW.advance_invoice_id
    UNION ALL SELECT r.company_id, substr(r.report_date, 1, 7) FROM fiscal_receipt_invoice_links l
      JOIN fiscal_receipts r ON r.id = l.receipt_id WHERE l.invoice_id = NEW.advance_invoice_id
    UNION ALL SELECT NEW.company_id, substr(issue_date, 1, 7) FROM invoices WHERE id = NEW.final_invoice_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices WHERE id = OLD.final_invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) AS month FROM payments WHERE invoice_id = OLD.final_invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices
      WHERE storno_of_invoice_id = OLD.final_invoice_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_invoice_settlements s
      JOIN invoices f ON f.id = s.final_invoice_id WHERE s.advance_invoice_id = OLD.final_invoice_id
    UNION ALL SELECT p.company_id, substr(p.paid_at, 1, 7) FROM advance_invoice_settlements s
      JOIN payments p ON p.invoice_id = s.final_invoice_id WHERE s.advance_invoice_id = OLD.final_invoice_id
    UNION ALL SELECT r.company_id, substr(r.report_date, 1, 7) FROM fiscal_receipt_invoice_links l
      JOIN fiscal_receipts r ON r.id = l.receipt_id WHERE l.invoice_id = OLD.final_invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices WHERE id = OLD.advance_invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) AS month FROM payments WHERE invoice_id = OLD.advance_invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices
      WHERE storno_of_invoice_id = OLD.advance_invoice_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_invoice_settlements s
      JOIN invoices f ON f.id = s.final_invoice_id WHERE s.advance_invoice_id = OLD.advance_invoice_id
    UNION ALL SELECT p.company_id, substr(p.paid_at, 1, 7) FROM advance_invoice_settlements s
      JOIN payments p ON p.invoice_id = s.final_invoice_id WHERE s.advance_invoice_id = OLD.advance_invoice_id
    UNION ALL SELECT r.company_id, substr(r.report_date, 1, 7) FROM fiscal_receipt_invoice_links l
      JOIN fiscal_receipts r ON r.id = l.receipt_id WHERE l.invoice_id = OLD.advance_invoice_id
    UNION ALL SELECT OLD.company_id, substr(issue_date, 1, 7) FROM invoices WHERE id = OLD.final_invoice_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER advance_invoice_settlements_gl_source_delete AFTER DELETE ON advance_invoice_settlements
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices WHERE id = OLD.final_invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) AS month FROM payments WHERE invoice_id = OLD.final_invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices
      WHERE storno_of_invoice_id = OLD.final_invoice_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_invoice_settlements s
      JOIN invoices f ON f.id = s.final_invoice_id WHERE s.advance_invoice_id = OLD.final_invoice_id
    UNION ALL SELECT p.company_id, substr(p.paid_at, 1, 7) FROM advance_invoice_settlements s
      JOIN payments p ON p.invoice_id = s.final_invoice_id WHERE s.advance_invoice_id = OLD.final_invoice_id
    UNION ALL SELECT r.company_id, substr(r.report_date, 1, 7) FROM fiscal_receipt_invoice_links l
      JOIN fiscal_receipts r ON r.id = l.receipt_id WHERE l.invoice_id = OLD.final_invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices WHERE id = OLD.advance_invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) AS month FROM payments WHERE invoice_id = OLD.advance_invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices
      WHERE storno_of_invoice_id = OLD.advance_invoice_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_invoice_settlements s
      JOIN invoices f ON f.id = s.final_invoice_id WHERE s.advance_invoice_id = OLD.advance_invoice_id
    UNION ALL SELECT p.company_id, substr(p.paid_at, 1, 7) FROM advance_invoice_settlements s
      JOIN payments p ON p.invoice_id = s.final_invoice_id WHERE s.advance_invoice_id = OLD.advance_invoice_id
    UNION ALL SELECT r.company_id, substr(r.report_date, 1, 7) FROM fiscal_receipt_invoice_links l
      JOIN fiscal_receipts r ON r.id = l.receipt_id WHERE l.invoice_id = OLD.advance_invoice_id
    UNION ALL SELECT OLD.company_id, substr(issue_date, 1, 7) FROM invoices WHERE id = OLD.final_invoice_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER received_invoices_gl_source_insert AFTER INSERT ON received_invoices
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM received_invoices WHERE id = NEW.id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) FROM received_invoice_payments
      WHERE received_invoice_id = NEW.id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_received_settlements s
      JOIN received_invoices f ON f.id = s.final_received_id WHERE s.advance_received_id = NEW.id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER received_invoices_gl_source_update AFTER UPDATE ON received_invoices
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM received_invoices WHERE id = NEW.id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) FROM received_invoice_payments
      WHERE received_invoice_id = NEW.id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_received_settlements s
      JOIN received_invoices f ON f.id = s.final_received_id WHERE s.advance_received_id = NEW.id
    UNION ALL SELECT OLD.company_id AS company_id, substr(OLD.issue_date, 1, 7) AS month
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM received_invoices WHERE id = OLD.id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) FROM received_invoice_payments
      WHERE received_invoice_id = OLD.id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_received_settlements s
      JOIN received_invoices f ON f.id = s.final_received_id WHERE s.advance_received_id = OLD.id
  ) WHERE company_id IS NOT NULL AND OLD.id IS NOT NEW.id
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER received_invoices_gl_source_delete AFTER DELETE ON received_invoices
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM received_invoices WHERE id = OLD.id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) FROM received_invoice_payments
      WHERE received_invoice_id = OLD.id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_received_settlements s
      JOIN received_invoices f ON f.id = s.final_received_id WHERE s.advance_received_id = OLD.id
    UNION ALL SELECT OLD.company_id AS company_id, substr(OLD.issue_date, 1, 7) AS month
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER received_invoice_vat_lines_gl_source_insert AFTER INSERT ON received_invoice_vat_lines
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM received_invoices WHERE id = NEW.received_invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) FROM received_invoice_payments
      WHERE received_invoice_id = NEW.received_invoice_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_received_settlements s
      JOIN received_invoices f ON f.id = s.final_received_id WHERE s.advance_received_id = NEW.received_invoice_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER received_invoice_vat_lines_gl_source_update AFTER UPDATE ON received_invoice_vat_lines
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM received_invoices WHERE id = NEW.received_invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) FROM received_invoice_payments
      WHERE received_invoice_id = NEW.received_invoice_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_received_settlements s
      JOIN received_invoices f ON f.id = s.final_received_id WHERE s.advance_received_id = NEW.received_invoice_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM received_invoices WHERE id = OLD.received_invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) FROM received_invoice_payments
      WHERE received_invoice_id = OLD.received_invoice_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_received_settlements s
      JOIN received_invoices f ON f.id = s.final_received_id WHERE s.advance_received_id = OLD.received_invoice_id
  ) WHERE company_id IS NOT NULL AND OLD.received_invoice_id IS NOT NEW.received_invoice_id
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER received_invoice_vat_lines_gl_source_delete AFTER DELETE ON received_invoice_vat_lines
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM received_invoices WHERE id = OLD.received_invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) FROM received_invoice_payments
      WHERE received_invoice_id = OLD.received_invoice_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_received_settlements s
      JOIN received_invoices f ON f.id = s.final_received_id WHERE s.advance_received_id = OLD.received_invoice_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER received_invoice_payments_gl_source_insert AFTER INSERT ON received_invoice_payments
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM received_invoices WHERE id = NEW.received_invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) FROM received_invoice_payments
      WHERE received_invoice_id = NEW.received_invoice_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_received_settlements s
      JOIN received_invoices f ON f.id = s.final_received_id WHERE s.advance_received_id = NEW.received_invoice_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER received_invoice_payments_gl_source_update AFTER UPDATE ON received_invoice_payments
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM received_invoices WHERE id = NEW.received_invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) FROM received_invoice_payments
      WHERE received_invoice_id = NEW.received_invoice_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_received_settlements s
      JOIN received_invoices f ON f.id = s.final_received_id WHERE s.advance_received_id = NEW.received_invoice_id
    UNION ALL SELECT OLD.company_id AS company_id, substr(OLD.paid_at, 1, 7) AS month
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM received_invoices WHERE id = OLD.received_invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) FROM received_invoice_payments
      WHERE received_invoice_id = OLD.received_invoice_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_received_settlements s
      JOIN received_invoices f ON f.id = s.final_received_id WHERE s.advance_received_id = OLD.received_invoice_id
  ) WHERE company_id IS NOT NULL AND OLD.received_invoice_id IS NOT NEW.received_invoice_id
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER received_invoice_payments_gl_source_delete AFTER DELETE ON received_invoice_payments
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM received_invoices WHERE id = OLD.received_invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) FROM received_invoice_payments
      WHERE received_invoice_id = OLD.received_invoice_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_received_settlements s
      JOIN received_invoices f ON f.id = s.final_received_id WHERE s.advance_received_id = OLD.received_invoice_id
    UNION ALL SELECT OLD.company_id AS company_id, substr(OLD.paid_at, 1, 7) AS month
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER advance_received_settlements_gl_source_insert AFTER INSERT ON advance_received_settlements
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM received_invoices WHERE id = NEW.final_received_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) FROM received_invoice_payments
      WHERE received_invoice_id = NEW.final_received_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_received_settlements s
      JOIN received_invoices f ON f.id = s.final_received_id WHERE s.advance_received_id = NEW.final_received_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM received_invoices WHERE id = NEW.advance_received_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) FROM received_invoice_payments
      WHERE received_invoice_id = NEW.advance_received_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_received_settlements s
      JOIN received_invoices f ON f.id = s.final_received_id WHERE s.advance_received_id = NEW.advance_received_id
    UNION ALL SELECT NEW.company_id, substr(issue_date, 1, 7) FROM received_invoices WHERE id = NEW.final_received_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER advance_received_settlements_gl_source_update AFTER UPDATE ON advance_received_settlements
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM received_invoices WHERE id = NEW.final_received_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) FROM received_invoice_payments
      WHERE received_invoice_id = NEW.final_received_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_received_settlements s
      JOIN received_invoices f ON f.id = s.final_received_id WHERE s.advance_received_id = NEW.final_received_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM received_invoices WHERE id = NEW.advance_received_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) FROM received_invoice_payments
      WHERE received_invoice_id = NEW.advance_received_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_received_settlements s
      JOIN received_invoices f ON f.id = s.final_received_id WHERE s.advance_received_id = NEW.advance_received_id
    UNION ALL SELECT NEW.company_id, substr(issue_date, 1, 7) FROM received_invoices WHERE id = NEW.final_received_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM received_invoices WHERE id = OLD.final_received_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) FROM received_invoice_payments
      WHERE received_invoice_id = OLD.final_received_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_received_settlements s
      JOIN received_invoices f ON f.id = s.final_received_id WHERE s.advance_received_id = OLD.final_received_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM received_invoices WHERE id = OLD.advance_received_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) FROM received_invoice_payments
      WHERE received_invoice_id = OLD.advance_received_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_received_settlements s
      JOIN received_invoices f ON f.id = s.final_received_id WHERE s.advance_received_id = OLD.advance_received_id
    UNION ALL SELECT OLD.company_id, substr(issue_date, 1, 7) FROM received_invoices WHERE id = OLD.final_received_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER advance_received_settlements_gl_source_delete AFTER DELETE ON advance_received_settlements
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(issue_date, 1, 7) AS month FROM received_invoices WHERE id = OLD.final_received_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) FROM received_invoice_payments
      WHERE received_invoice_id = OLD.final_received_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_received_settlements s
      JOIN received_invoices f ON f.id = s.final_received_id WHERE s.advance_received_id = OLD.final_received_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM received_invoices WHERE id = OLD.advance_received_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) FROM received_invoice_payments
      WHERE received_invoice_id = OLD.advance_received_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_received_settlements s
      JOIN received_invoices f ON f.id = s.final_received_id WHERE s.advance_received_id = OLD.advance_received_id
    UNION ALL SELECT OLD.company_id, substr(issue_date, 1, 7) FROM received_invoices WHERE id = OLD.final_received_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER fiscal_receipts_gl_source_insert AFTER INSERT ON fiscal_receipts
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT NEW.company_id AS company_id, substr(NEW.report_date, 1, 7) AS month
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER fiscal_receipts_gl_source_update AFTER UPDATE ON fiscal_receipts
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT NEW.company_id AS company_id, substr(NEW.report_date, 1, 7) AS month
    UNION ALL SELECT OLD.company_id AS company_id, substr(OLD.report_date, 1, 7) AS month
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER fiscal_receipts_gl_source_delete AFTER DELETE ON fiscal_receipts
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT OLD.company_id AS company_id, substr(OLD.report_date, 1, 7) AS month
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER fiscal_receipt_vat_lines_gl_source_insert AFTER INSERT ON fiscal_receipt_vat_lines
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(report_date, 1, 7) AS month FROM fiscal_receipts WHERE id = NEW.receipt_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER fiscal_receipt_vat_lines_gl_source_update AFTER UPDATE ON fiscal_receipt_vat_lines
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(report_date, 1, 7) AS month FROM fiscal_receipts WHERE id = NEW.receipt_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(report_date, 1, 7) AS month FROM fiscal_receipts WHERE id = OLD.receipt_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER fiscal_receipt_vat_lines_gl_source_delete AFTER DELETE ON fiscal_receipt_vat_lines
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(report_date, 1, 7) AS month FROM fiscal_receipts WHERE id = OLD.receipt_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER fiscal_receipt_invoice_links_gl_source_insert AFTER INSERT ON fiscal_receipt_invoice_links
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(report_date, 1, 7) AS month FROM fiscal_receipts WHERE id = NEW.receipt_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER fiscal_receipt_invoice_links_gl_source_update AFTER UPDATE ON fiscal_receipt_invoice_links
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(report_date, 1, 7) AS month FROM fiscal_receipts WHERE id = NEW.receipt_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(report_date, 1, 7) AS month FROM fiscal_receipts WHERE id = OLD.receipt_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER fiscal_receipt_invoice_links_gl_source_delete AFTER DELETE ON fiscal_receipt_invoice_links
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT company_id, substr(report_date, 1, 7) AS month FROM fiscal_receipts WHERE id = OLD.receipt_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER fx_revaluation_gl_source_insert AFTER INSERT ON fx_revaluation
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT NEW.company_id AS company_id, substr(NEW.period, 1, 7) AS month
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices WHERE id = NEW.invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) AS month FROM payments WHERE invoice_id = NEW.invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices
      WHERE storno_of_invoice_id = NEW.invoice_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_invoice_settlements s
      JOIN invoices f ON f.id = s.final_invoice_id WHERE s.advance_invoice_id = NEW.invoice_id
    UNION ALL SELECT p.company_id, substr(p.paid_at, 1, 7) FROM advance_invoice_settlements s
      JOIN payments p ON p.invoice_id = s.final_invoice_id WHERE s.advance_invoice_id = NEW.invoice_id
    UNION ALL SELECT r.company_id, substr(r.report_date, 1, 7) FROM fiscal_receipt_invoice_links l
      JOIN fiscal_receipts r ON r.id = l.receipt_id WHERE l.invoice_id = NEW.invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM received_invoices WHERE id = NEW.invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) FROM received_invoice_payments
      WHERE received_invoice_id = NEW.invoice_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_received_settlements s
      JOIN received_invoices f ON f.id = s.final_received_id WHERE s.advance_received_id = NEW.invoice_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER fx_revaluation_gl_source_update AFTER UPDATE ON fx_revaluation
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT NEW.company_id AS company_id, substr(NEW.period, 1, 7) AS month
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices WHERE id = NEW.invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) AS month FROM payments WHERE invoice_id = NEW.invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices
      WHERE storno_of_invoice_id = NEW.invoice_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_invoice_settlements s
      JOIN invoices f ON f.id = s.final_invoice_id WHERE s.advance_invoice_id = NEW.invoice_id
    UNION ALL SELECT p.company_id, substr(p.paid_at, 1, 7) FROM advance_invoice_settlements s
      JOIN payments p ON p.invoice_id = s.final_invoice_id WHERE s.advance_invoice_id = NEW.invoice_id
    UNION ALL SELECT r.company_id, substr(r.report_date, 1, 7) FROM fiscal_receipt_invoice_links l
      JOIN fiscal_receipts r ON r.id = l.receipt_id WHERE l.invoice_id = NEW.invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM received_invoices WHERE id = NEW.invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) FROM received_invoice_payments
      WHERE received_invoice_id = NEW.invoice_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_received_settlements s
      JOIN received_invoices f ON f.id = s.final_received_id WHERE s.advance_received_id = NEW.invoice_id
    UNION ALL SELECT OLD.company_id AS company_id, substr(OLD.period, 1, 7) AS month
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices WHERE id = OLD.invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) AS month FROM payments WHERE invoice_id = OLD.invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices
      WHERE storno_of_invoice_id = OLD.invoice_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_invoice_settlements s
      JOIN invoices f ON f.id = s.final_invoice_id WHERE s.advance_invoice_id = OLD.invoice_id
    UNION ALL SELECT p.company_id, substr(p.paid_at, 1, 7) FROM advance_invoice_settlements s
      JOIN payments p ON p.invoice_id = s.final_invoice_id WHERE s.advance_invoice_id = OLD.invoice_id
    UNION ALL SELECT r.company_id, substr(r.report_date, 1, 7) FROM fiscal_receipt_invoice_links l
      JOIN fiscal_receipts r ON r.id = l.receipt_id WHERE l.invoice_id = OLD.invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM received_invoices WHERE id = OLD.invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) FROM received_invoice_payments
      WHERE received_invoice_id = OLD.invoice_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_received_settlements s
      JOIN received_invoices f ON f.id = s.final_received_id WHERE s.advance_received_id = OLD.invoice_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER fx_revaluation_gl_source_delete AFTER DELETE ON fx_revaluation
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT OLD.company_id AS company_id, substr(OLD.period, 1, 7) AS month
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices WHERE id = OLD.invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) AS month FROM payments WHERE invoice_id = OLD.invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM invoices
      WHERE storno_of_invoice_id = OLD.invoice_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_invoice_settlements s
      JOIN invoices f ON f.id = s.final_invoice_id WHERE s.advance_invoice_id = OLD.invoice_id
    UNION ALL SELECT p.company_id, substr(p.paid_at, 1, 7) FROM advance_invoice_settlements s
      JOIN payments p ON p.invoice_id = s.final_invoice_id WHERE s.advance_invoice_id = OLD.invoice_id
    UNION ALL SELECT r.company_id, substr(r.report_date, 1, 7) FROM fiscal_receipt_invoice_links l
      JOIN fiscal_receipts r ON r.id = l.receipt_id WHERE l.invoice_id = OLD.invoice_id
    UNION ALL SELECT company_id, substr(issue_date, 1, 7) AS month FROM received_invoices WHERE id = OLD.invoice_id
    UNION ALL SELECT company_id, substr(paid_at, 1, 7) FROM received_invoice_payments
      WHERE received_invoice_id = OLD.invoice_id
    UNION ALL SELECT s.company_id, substr(f.issue_date, 1, 7) FROM advance_received_settlements s
      JOIN received_invoices f ON f.id = s.final_received_id WHERE s.advance_received_id = OLD.invoice_id
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER contacts_gl_source_insert AFTER INSERT ON contacts
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT NEW.company_id AS company_id, '*' AS month
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER contacts_gl_source_update AFTER UPDATE ON contacts
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT NEW.company_id AS company_id, '*' AS month
    UNION ALL SELECT OLD.company_id AS company_id, '*' AS month
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER contacts_gl_source_delete AFTER DELETE ON contacts
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT OLD.company_id AS company_id, '*' AS month
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER account_mapping_gl_source_insert AFTER INSERT ON account_mapping
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT NEW.company_id AS company_id, '*' AS month
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER account_mapping_gl_source_update AFTER UPDATE ON account_mapping
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT NEW.company_id AS company_id, '*' AS month
    UNION ALL SELECT OLD.company_id AS company_id, '*' AS month
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER account_mapping_gl_source_delete AFTER DELETE ON account_mapping
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT OLD.company_id AS company_id, '*' AS month
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

CREATE TRIGGER companies_gl_source_update AFTER UPDATE OF id, cash_vat, cash_vat_start, cash_vat_end ON companies
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT NEW.id AS company_id, '*' AS month
    UNION ALL SELECT OLD.id AS company_id, '*' AS month
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

-- Months generated before recorded no tick: each is made again once.
UPDATE gl_source_changes SET changes = changes + 1;
