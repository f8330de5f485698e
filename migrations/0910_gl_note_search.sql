-- What the journal register's search looks at, one row per note, so a search reads these
-- short rows instead of every line of the range with its document worked out from its
-- source: the note's line count, its lines' accounts (one a line) and its document and
-- explanation in lower case, joined by a line break. The document is the one the register
-- shows; where it comes from another row (a payment's invoice, a stock document's number)
-- and that row changes, the text is cleared, and a search works such a note out again.
CREATE TABLE gl_note_search (
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    transaction_date TEXT NOT NULL,
    journal_pk TEXT NOT NULL REFERENCES gl_journal(id) ON DELETE CASCADE,
    lines INTEGER NOT NULL,
    accounts TEXT NOT NULL,
    text TEXT,
    PRIMARY KEY (company_id, transaction_date, journal_pk)
) WITHOUT ROWID;
CREATE UNIQUE INDEX idx_gl_note_search_note ON gl_note_search(journal_pk);
CREATE INDEX idx_gl_note_search_cleared ON gl_note_search(company_id, transaction_date)
    WHERE text IS NULL;

-- A note's row as it is written: the document as the register works it out.
CREATE VIEW gl_note_search_source AS
SELECT j.company_id, j.transaction_date, j.id AS journal_pk,
    (SELECT count(*) FROM gl_entry e WHERE e.journal_pk = j.id) AS lines,
    COALESCE((SELECT group_concat(e.account_code, char(10)) FROM gl_entry e
              WHERE e.journal_pk = j.id), '') AS accounts,
    gl_search_text(j.journal_id, COALESCE(CASE j.source_type
      WHEN 'NIR' THEN (SELECT CASE WHEN COALESCE(n.nir_series, '') = ''
          THEN CAST(n.nir_number AS TEXT) ELSE n.nir_series || '-' || n.nir_number END
        FROM nir_documents n WHERE n.id = j.source_id)
      WHEN 'AVIZ' THEN (SELECT a.full_number FROM avize a WHERE a.id = j.source_id)
      WHEN 'AVIZ_RECLASS' THEN (SELECT a.full_number FROM avize a WHERE a.id = j.source_id)
      WHEN 'STOCK' THEN COALESCE((SELECT CASE s.doc_type
          WHEN 'NIR' THEN (SELECT 'NIR ' || CASE WHEN COALESCE(n.nir_series, '') = ''
              THEN CAST(n.nir_number AS TEXT) ELSE n.nir_series || '-' || n.nir_number END
            FROM nir_documents n WHERE n.id = s.doc_ref)
          WHEN 'AVIZ' THEN (SELECT 'Aviz ' || a.full_number FROM avize a WHERE a.id = s.doc_ref)
          WHEN 'PRODUCTION' THEN 'Producție ' || upper(substr(s.doc_ref, -8))
          WHEN 'DEZMEMBRARE' THEN 'Dezmembrare ' || upper(substr(s.doc_ref, -8))
          ELSE NULLIF(trim(COALESCE(s.doc_type, '') || ' ' || COALESCE(s.doc_ref, '')), '') END
        FROM stock_ledger s WHERE s.id = j.source_id), 'STK-' || upper(substr(j.source_id, -8)))
      WHEN 'DEZMEMBRARE' THEN upper(substr(j.source_id, -8))
      WHEN 'INVENTORY' THEN upper(substr(j.source_id, -8))
      WHEN 'PAYMENT' THEN (SELECT i.full_number FROM payments p JOIN invoices i
        ON i.id = p.invoice_id WHERE p.id = j.source_id)
      WHEN 'RECEIVED_PAYMENT' THEN (SELECT NULLIF(ri.number, '') FROM received_invoice_payments p
        JOIN received_invoices ri ON ri.id = p.received_invoice_id WHERE p.id = j.source_id)
      WHEN 'ADVANCE_STORNO' THEN (SELECT i.full_number FROM advance_invoice_settlements s
        JOIN invoices i ON i.id = s.final_invoice_id WHERE s.id = j.source_id)
      WHEN 'ADVANCE_RECV_STORNO' THEN (SELECT NULLIF(ri.number, '') FROM
        advance_received_settlements s JOIN received_invoices ri ON ri.id = s.final_received_id
        WHERE s.id = j.source_id) END, j.transaction_id),
    CASE WHEN j.source_type IN ('DEZMEMBRARE', 'INVENTORY') THEN replace(j.description,
        j.source_id, upper(substr(j.source_id, -8))) ELSE j.description END) AS text
FROM gl_journal j;

INSERT INTO gl_note_search (company_id, transaction_date, journal_pk, lines, accounts, text)
SELECT company_id, transaction_date, journal_pk, lines, accounts, text FROM gl_note_search_source;

-- A note changed in place is written again.
CREATE TRIGGER gl_note_search_note_update
AFTER UPDATE OF id, company_id, transaction_date, journal_id, transaction_id, description,
    source_type, source_id ON gl_journal
BEGIN
  DELETE FROM gl_note_search WHERE journal_pk = OLD.id;
  INSERT INTO gl_note_search (company_id, transaction_date, journal_pk, lines, accounts, text)
  SELECT company_id, transaction_date, journal_pk, lines, accounts, text
  FROM gl_note_search_source WHERE journal_pk = NEW.id;
END;

-- A stock row by the document it names, for the notes naming a NIR or a delivery note.
CREATE INDEX IF NOT EXISTS idx_stock_ledger_document ON stock_ledger(company_id, doc_type,
    doc_ref);

-- The rows a note's document is taken from: a change of what it shows, or their removal,
-- clears the text of the notes showing it.
CREATE TRIGGER gl_note_search_nir_update AFTER UPDATE OF nir_series, nir_number, id
ON nir_documents
BEGIN
  UPDATE gl_note_search SET text = NULL WHERE text IS NOT NULL AND journal_pk IN (
    SELECT id FROM gl_journal WHERE company_id = OLD.company_id AND source_type = 'NIR'
      AND source_id = OLD.id
    UNION ALL SELECT j.id FROM stock_ledger s JOIN gl_journal j ON j.company_id = s.company_id
      AND j.source_type = 'STOCK' AND j.source_id = s.id
    WHERE s.company_id = OLD.company_id AND s.doc_type = 'NIR' AND s.doc_ref = OLD.id);
END;
CREATE TRIGGER gl_note_search_nir_delete AFTER DELETE ON nir_documents
BEGIN
  UPDATE gl_note_search SET text = NULL WHERE text IS NOT NULL AND journal_pk IN (
    SELECT id FROM gl_journal WHERE company_id = OLD.company_id AND source_type = 'NIR'
      AND source_id = OLD.id
    UNION ALL SELECT j.id FROM stock_ledger s JOIN gl_journal j ON j.company_id = s.company_id
      AND j.source_type = 'STOCK' AND j.source_id = s.id
    WHERE s.company_id = OLD.company_id AND s.doc_type = 'NIR' AND s.doc_ref = OLD.id);
END;
CREATE TRIGGER gl_note_search_aviz_update AFTER UPDATE OF full_number, id ON avize
BEGIN
  UPDATE gl_note_search SET text = NULL WHERE text IS NOT NULL AND journal_pk IN (
    SELECT id FROM gl_journal WHERE company_id = OLD.company_id
      AND source_type IN ('AVIZ', 'AVIZ_RECLASS') AND source_id = OLD.id
    UNION ALL SELECT j.id FROM stock_ledger s JOIN gl_journal j ON j.company_id = s.company_id
      AND j.source_type = 'STOCK' AND j.source_id = s.id
    WHERE s.company_id = OLD.company_id AND s.doc_type = 'AVIZ' AND s.doc_ref = OLD.id);
END;
CREATE TRIGGER gl_note_search_aviz_delete AFTER DELETE ON avize
BEGIN
  UPDATE gl_note_search SET text = NULL WHERE text IS NOT NULL AND journal_pk IN (
    SELECT id FROM gl_journal WHERE company_id = OLD.company_id
      AND source_type IN ('AVIZ', 'AVIZ_RECLASS') AND source_id = OLD.id
    UNION ALL SELECT j.id FROM stock_ledger s JOIN gl_journal j ON j.company_id = s.company_id
      AND j.source_type = 'STOCK' AND j.source_id = s.id
    WHERE s.company_id = OLD.company_id AND s.doc_type = 'AVIZ' AND s.doc_ref = OLD.id);
END;
CREATE TRIGGER gl_note_search_stock_update AFTER UPDATE OF doc_type, doc_ref, id ON stock_ledger
BEGIN
  UPDATE gl_note_search SET text = NULL WHERE text IS NOT NULL AND journal_pk IN (
    SELECT id FROM gl_journal WHERE company_id = OLD.company_id AND source_type = 'STOCK'
      AND source_id = OLD.id);
END;
CREATE TRIGGER gl_note_search_stock_delete AFTER DELETE ON stock_ledger
BEGIN
  UPDATE gl_note_search SET text = NULL WHERE text IS NOT NULL AND journal_pk IN (
    SELECT id FROM gl_journal WHERE company_id = OLD.company_id AND source_type = 'STOCK'
      AND source_id = OLD.id);
END;
CREATE TRIGGER gl_note_search_payment_update AFTER UPDATE OF invoice_id, id ON payments
BEGIN
  UPDATE gl_note_search SET text = NULL WHERE text IS NOT NULL AND journal_pk IN (
    SELECT id FROM gl_journal WHERE company_id = OLD.company_id AND source_type = 'PAYMENT'
      AND source_id = OLD.id);
END;
CREATE TRIGGER gl_note_search_payment_delete AFTER DELETE ON payments
BEGIN
  UPDATE gl_note_search SET text = NULL WHERE text IS NOT NULL AND journal_pk IN (
    SELECT id FROM gl_journal WHERE company_id = OLD.company_id AND source_type = 'PAYMENT'
      AND source_id = OLD.id);
END;
CREATE TRIGGER gl_note_search_invoice_update AFTER UPDATE OF full_number, id ON invoices
BEGIN
  UPDATE gl_note_search SET text = NULL WHERE text IS NOT NULL AND journal_pk IN (
    SELECT j.id FROM payments p JOIN gl_journal j ON j.company_id = p.company_id
      AND j.source_type = 'PAYMENT' AND j.source_id = p.id WHERE p.invoice_id = OLD.id
    UNION ALL SELECT j.id FROM advance_invoice_settlements s JOIN gl_journal j
      ON j.company_id = s.company_id AND j.source_type = 'ADVANCE_STORNO' AND j.source_id = s.id
    WHERE s.company_id = OLD.company_id AND s.final_invoice_id = OLD.id);
END;
CREATE TRIGGER gl_note_search_invoice_delete AFTER DELETE ON invoices
BEGIN
  UPDATE gl_note_search SET text = NULL WHERE text IS NOT NULL AND journal_pk IN (
    SELECT j.id FROM payments p JOIN gl_journal j ON j.company_id = p.company_id
      AND j.source_type = 'PAYMENT' AND j.source_id = p.id WHERE p.invoice_id = OLD.id
    UNION ALL SELECT j.id FROM advance_invoice_settlements s JOIN gl_journal j
      ON j.company_id = s.company_id AND j.source_type = 'ADVANCE_STORNO' AND j.source_id = s.id
    WHERE s.company_id = OLD.company_id AND s.final_invoice_id = OLD.id);
END;
CREATE TRIGGER gl_note_search_received_payment_update
AFTER UPDATE OF received_invoice_id, id ON received_invoice_payments
BEGIN
  UPDATE gl_note_search SET text = NULL WHERE text IS NOT NULL AND journal_pk IN (
    SELECT id FROM gl_journal WHERE company_id = OLD.company_id
      AND source_type = 'RECEIVED_PAYMENT' AND source_id = OLD.id);
END;
CREATE TRIGGER gl_note_search_received_payment_delete AFTER DELETE ON received_invoice_payments
BEGIN
  UPDATE gl_note_search SET text = NULL WHERE text IS NOT NULL AND journal_pk IN (
    SELECT id FROM gl_journal WHERE company_id = OLD.company_id
      AND source_type = 'RECEIVED_PAYMENT' AND source_id = OLD.id);
END;
CREATE TRIGGER gl_note_search_received_update AFTER UPDATE OF number, id ON received_invoices
BEGIN
  UPDATE gl_note_search SET text = NULL WHERE text IS NOT NULL AND journal_pk IN (
    SELECT j.id FROM received_invoice_payments p JOIN gl_journal j
      ON j.company_id = p.company_id AND j.source_type = 'RECEIVED_PAYMENT' AND j.source_id = p.id
    WHERE p.received_invoice_id = OLD.id
    UNION ALL SELECT j.id FROM advance_received_settlements s JOIN gl_journal j
      ON j.company_id = s.company_id AND j.source_type = 'ADVANCE_RECV_STORNO'
      AND j.source_id = s.id
    WHERE s.company_id = OLD.company_id AND s.final_received_id = OLD.id);
END;
CREATE TRIGGER gl_note_search_received_delete AFTER DELETE ON received_invoices
BEGIN
  UPDATE gl_note_search SET text = NULL WHERE text IS NOT NULL AND journal_pk IN (
    SELECT j.id FROM received_invoice_payments p JOIN gl_journal j
      ON j.company_id = p.company_id AND j.source_type = 'RECEIVED_PAYMENT' AND j.source_id = p.id
    WHERE p.received_invoice_id = OLD.id
    UNION ALL SELECT j.id FROM advance_received_settlements s JOIN gl_journal j
      ON j.company_id = s.company_id AND j.source_type = 'ADVANCE_RECV_STORNO'
      AND j.source_id = s.id
    WHERE s.company_id = OLD.company_id AND s.final_received_id = OLD.id);
END;
CREATE TRIGGER gl_note_search_settlement_update
AFTER UPDATE OF final_invoice_id, id ON advance_invoice_settlements
BEGIN
  UPDATE gl_note_search SET text = NULL WHERE text IS NOT NULL AND journal_pk IN (
    SELECT id FROM gl_journal WHERE company_id = OLD.company_id
      AND source_type = 'ADVANCE_STORNO' AND source_id = OLD.id);
END;
CREATE TRIGGER gl_note_search_settlement_delete AFTER DELETE ON advance_invoice_settlements
BEGIN
  UPDATE gl_note_search SET text = NULL WHERE text IS NOT NULL AND journal_pk IN (
    SELECT id FROM gl_journal WHERE company_id = OLD.company_id
      AND source_type = 'ADVANCE_STORNO' AND source_id = OLD.id);
END;
CREATE TRIGGER gl_note_search_received_settlement_update
AFTER UPDATE OF final_received_id, id ON advance_received_settlements
BEGIN
  UPDATE gl_note_search SET text = NULL WHERE text IS NOT NULL AND journal_pk IN (
    SELECT id FROM gl_journal WHERE company_id = OLD.company_id
      AND source_type = 'ADVANCE_RECV_STORNO' AND source_id = OLD.id);
END;
CREATE TRIGGER gl_note_search_received_settlement_delete
AFTER DELETE ON advance_received_settlements
BEGIN
  UPDATE gl_note_search SET text = NULL WHERE text IS NOT NULL AND journal_pk IN (
    SELECT id FROM gl_journal WHERE company_id = OLD.company_id
      AND source_type = 'ADVANCE_RECV_STORNO' AND source_id = OLD.id);
END;
