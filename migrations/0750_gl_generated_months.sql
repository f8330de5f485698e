-- Which months' generated notes still match what they were made from. Every write to a
-- table the journal generator reads counts once in gl_source_changes; a run that covers a
-- whole month records the count it read. A month whose recorded count is the current one
-- has nothing stale, so an export can use its notes without generating them again. The
-- count is one for the whole file: a change anywhere makes every month stale, which costs
-- one regeneration and never leaves a stale note in use.
CREATE TABLE IF NOT EXISTS gl_source_changes (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    changes INTEGER NOT NULL
);
INSERT OR IGNORE INTO gl_source_changes (id, changes) VALUES (1, 0);

CREATE TABLE IF NOT EXISTS gl_generated_months (
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    month TEXT NOT NULL,
    source_changes INTEGER NOT NULL,
    PRIMARY KEY (company_id, month)
) WITHOUT ROWID;

CREATE TRIGGER IF NOT EXISTS invoices_gl_source_insert AFTER INSERT ON invoices
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS invoices_gl_source_update AFTER UPDATE ON invoices
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS invoices_gl_source_delete AFTER DELETE ON invoices
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS invoice_line_items_gl_source_insert AFTER INSERT ON invoice_line_items
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS invoice_line_items_gl_source_update AFTER UPDATE ON invoice_line_items
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS invoice_line_items_gl_source_delete AFTER DELETE ON invoice_line_items
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS advance_invoice_settlements_gl_source_insert AFTER INSERT ON advance_invoice_settlements
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS advance_invoice_settlements_gl_source_update AFTER UPDATE ON advance_invoice_settlements
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS advance_invoice_settlements_gl_source_delete AFTER DELETE ON advance_invoice_settlements
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS advance_received_settlements_gl_source_insert AFTER INSERT ON advance_received_settlements
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS advance_received_settlements_gl_source_update AFTER UPDATE ON advance_received_settlements
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS advance_received_settlements_gl_source_delete AFTER DELETE ON advance_received_settlements
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS companies_gl_source_insert AFTER INSERT ON companies
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS companies_gl_source_update AFTER UPDATE ON companies
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS companies_gl_source_delete AFTER DELETE ON companies
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS contacts_gl_source_insert AFTER INSERT ON contacts
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS contacts_gl_source_update AFTER UPDATE ON contacts
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS contacts_gl_source_delete AFTER DELETE ON contacts
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS fiscal_receipts_gl_source_insert AFTER INSERT ON fiscal_receipts
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS fiscal_receipts_gl_source_update AFTER UPDATE ON fiscal_receipts
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS fiscal_receipts_gl_source_delete AFTER DELETE ON fiscal_receipts
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS fiscal_receipt_invoice_links_gl_source_insert AFTER INSERT ON fiscal_receipt_invoice_links
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS fiscal_receipt_invoice_links_gl_source_update AFTER UPDATE ON fiscal_receipt_invoice_links
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS fiscal_receipt_invoice_links_gl_source_delete AFTER DELETE ON fiscal_receipt_invoice_links
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS fiscal_receipt_vat_lines_gl_source_insert AFTER INSERT ON fiscal_receipt_vat_lines
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS fiscal_receipt_vat_lines_gl_source_update AFTER UPDATE ON fiscal_receipt_vat_lines
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS fiscal_receipt_vat_lines_gl_source_delete AFTER DELETE ON fiscal_receipt_vat_lines
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS fx_revaluation_gl_source_insert AFTER INSERT ON fx_revaluation
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS fx_revaluation_gl_source_update AFTER UPDATE ON fx_revaluation
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS fx_revaluation_gl_source_delete AFTER DELETE ON fx_revaluation
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS payments_gl_source_insert AFTER INSERT ON payments
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS payments_gl_source_update AFTER UPDATE ON payments
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS payments_gl_source_delete AFTER DELETE ON payments
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS received_invoices_gl_source_insert AFTER INSERT ON received_invoices
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS received_invoices_gl_source_update AFTER UPDATE ON received_invoices
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS received_invoices_gl_source_delete AFTER DELETE ON received_invoices
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS received_invoice_payments_gl_source_insert AFTER INSERT ON received_invoice_payments
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS received_invoice_payments_gl_source_update AFTER UPDATE ON received_invoice_payments
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS received_invoice_payments_gl_source_delete AFTER DELETE ON received_invoice_payments
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS received_invoice_vat_lines_gl_source_insert AFTER INSERT ON received_invoice_vat_lines
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS received_invoice_vat_lines_gl_source_update AFTER UPDATE ON received_invoice_vat_lines
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS received_invoice_vat_lines_gl_source_delete AFTER DELETE ON received_invoice_vat_lines
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS period_locks_gl_source_insert AFTER INSERT ON period_locks
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS period_locks_gl_source_update AFTER UPDATE ON period_locks
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;

CREATE TRIGGER IF NOT EXISTS period_locks_gl_source_delete AFTER DELETE ON period_locks
BEGIN
  UPDATE gl_source_changes SET changes = changes + 1;
END;
