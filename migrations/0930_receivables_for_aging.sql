-- The ageing of receivables reads only the invoices still open on its day. Each invoice it
-- ages has a row here, kept by the triggers below as invoices, their payments and their
-- settled advances change, holding what the ageing reads of it and the day from which it is
-- settled for good: its issue day or its last payment's, whichever is later, when what was
-- paid leaves at most 0.01 open. '~' (after every date) marks an invoice not settled by what
-- is written, a credit, or one whose amounts are not plain two-decimal texts: the ageing then
-- works it out from the payments itself. Rows are in the order of that day, so the invoices
-- open on a day are one range, whatever the size of the history.
--
-- What was paid is summed in bani as whole numbers: exact for amounts written with at most
-- two decimals and under a thousand billion, the only ones counted here.
CREATE TABLE IF NOT EXISTS aging_receivables (
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    settled_from TEXT NOT NULL,
    invoice_id TEXT NOT NULL,
    total_amount,
    contact_id,
    due_date,
    storno_of_invoice_id,
    currency,
    exchange_rate,
    full_number,
    issue_date,
    number,
    status,
    paid_bani INTEGER,
    last_paid TEXT,
    PRIMARY KEY (company_id, settled_from, invoice_id)
) WITHOUT ROWID;

-- The amounts an invoice is paid with: its payments and the advances settled on it.
-- An amount counts in bani when its text is a plain amount with two decimals; the sum is
-- NULL when one of them is not.
CREATE VIEW IF NOT EXISTS aging_receivable_rows AS
SELECT company_id,
       CASE WHEN typeof(issue_date) = 'text' AND total_bani >= 0 AND total_bani - paid_bani <= 1
            THEN max(issue_date, COALESCE(last_paid, '')) ELSE '~' END AS settled_from,
       invoice_id, total_amount, contact_id, due_date, storno_of_invoice_id, currency,
       exchange_rate, full_number, issue_date, number, status, paid_bani, last_paid
FROM (
  SELECT i.company_id, i.id AS invoice_id, i.total_amount, i.contact_id, i.due_date,
         i.storno_of_invoice_id, i.currency, i.exchange_rate, i.full_number, i.issue_date,
         i.number, i.status,
         (SELECT CASE WHEN b IS NOT NULL AND v = printf('%s%d.%02d',
                   CASE WHEN b < 0 THEN '-' ELSE '' END, abs(b) / 100, abs(b) % 100) THEN b END
            FROM (SELECT v, CASE WHEN typeof(v) = 'text' AND abs(CAST(v AS REAL)) < 1e12
                                 THEN CAST(round(CAST(v AS REAL) * 100) AS INTEGER) END AS b
                    FROM (SELECT i.total_amount AS v))) AS total_bani,
         (SELECT CASE WHEN count(*) = count(bani) THEN COALESCE(sum(bani), 0) END
            FROM (SELECT CASE WHEN b IS NOT NULL AND v = printf('%s%d.%02d',
                           CASE WHEN b < 0 THEN '-' ELSE '' END, abs(b) / 100, abs(b) % 100)
                         THEN b END AS bani
                    FROM (SELECT v, CASE WHEN typeof(v) = 'text' AND abs(CAST(v AS REAL)) < 1e12
                                         THEN CAST(round(CAST(v AS REAL) * 100) AS INTEGER)
                                    END AS b
                            FROM (SELECT p.amount AS v FROM payments p
                                    WHERE p.invoice_id = i.id AND p.company_id = i.company_id
                                  UNION ALL
                                  SELECT s.advance_base FROM advance_invoice_settlements s
                                    WHERE s.company_id = i.company_id AND s.final_invoice_id = i.id
                                  UNION ALL
                                  SELECT s.advance_vat FROM advance_invoice_settlements s
                                    WHERE s.company_id = i.company_id
                                      AND s.final_invoice_id = i.id)))) AS paid_bani,
         (SELECT max(substr(p.paid_at, 1, 10)) FROM payments p
            WHERE p.invoice_id = i.id AND p.company_id = i.company_id) AS last_paid
  FROM invoices i
  WHERE i.status IN ('QUEUED', 'SUBMITTED', 'VALIDATED', 'STORNED')
);

-- Every change takes the invoice's row away and writes it again from what is now stored.
CREATE TRIGGER IF NOT EXISTS aging_receivables_invoice_insert AFTER INSERT ON invoices
BEGIN
  DELETE FROM aging_receivables WHERE invoice_id = NEW.id;
  INSERT INTO aging_receivables SELECT * FROM aging_receivable_rows WHERE invoice_id = NEW.id;
END;

CREATE TRIGGER IF NOT EXISTS aging_receivables_invoice_update AFTER UPDATE OF id, company_id,
    status, total_amount, contact_id, due_date, storno_of_invoice_id, currency, exchange_rate,
    full_number, issue_date, number ON invoices
BEGIN
  DELETE FROM aging_receivables WHERE invoice_id IN (OLD.id, NEW.id);
  INSERT INTO aging_receivables SELECT * FROM aging_receivable_rows WHERE invoice_id = NEW.id;
END;

CREATE TRIGGER IF NOT EXISTS aging_receivables_invoice_delete AFTER DELETE ON invoices
BEGIN
  DELETE FROM aging_receivables WHERE invoice_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS aging_receivables_payment_insert AFTER INSERT ON payments
BEGIN
  DELETE FROM aging_receivables WHERE invoice_id = NEW.invoice_id;
  INSERT INTO aging_receivables SELECT * FROM aging_receivable_rows
    WHERE invoice_id = NEW.invoice_id;
END;

CREATE TRIGGER IF NOT EXISTS aging_receivables_payment_update AFTER UPDATE OF invoice_id,
    company_id, amount, paid_at ON payments
BEGIN
  DELETE FROM aging_receivables WHERE invoice_id IN (OLD.invoice_id, NEW.invoice_id);
  INSERT INTO aging_receivables SELECT * FROM aging_receivable_rows
    WHERE invoice_id IN (OLD.invoice_id, NEW.invoice_id);
END;

CREATE TRIGGER IF NOT EXISTS aging_receivables_payment_delete AFTER DELETE ON payments
BEGIN
  DELETE FROM aging_receivables WHERE invoice_id = OLD.invoice_id;
  INSERT INTO aging_receivables SELECT * FROM aging_receivable_rows
    WHERE invoice_id = OLD.invoice_id;
END;

CREATE TRIGGER IF NOT EXISTS aging_receivables_settlement_insert
    AFTER INSERT ON advance_invoice_settlements
BEGIN
  DELETE FROM aging_receivables WHERE invoice_id = NEW.final_invoice_id;
  INSERT INTO aging_receivables SELECT * FROM aging_receivable_rows
    WHERE invoice_id = NEW.final_invoice_id;
END;

CREATE TRIGGER IF NOT EXISTS aging_receivables_settlement_update AFTER UPDATE OF company_id,
    final_invoice_id, advance_base, advance_vat ON advance_invoice_settlements
BEGIN
  DELETE FROM aging_receivables
    WHERE invoice_id IN (OLD.final_invoice_id, NEW.final_invoice_id);
  INSERT INTO aging_receivables SELECT * FROM aging_receivable_rows
    WHERE invoice_id IN (OLD.final_invoice_id, NEW.final_invoice_id);
END;

CREATE TRIGGER IF NOT EXISTS aging_receivables_settlement_delete
    AFTER DELETE ON advance_invoice_settlements
BEGIN
  DELETE FROM aging_receivables WHERE invoice_id = OLD.final_invoice_id;
  INSERT INTO aging_receivables SELECT * FROM aging_receivable_rows
    WHERE invoice_id = OLD.final_invoice_id;
END;

-- The rows of the invoices already written, as the view above works them out, in one pass
-- over the payments and the settled advances summed by invoice rather than a look-up of each
-- invoice's, and one over the invoices in the table's order, each sum worked out once (the
-- view names its sums twice: BETWEEN takes the total once); the index by invoice is made
-- once the rows are in.
CREATE TEMP TABLE aging_receivables_paid AS
SELECT invoice_id, company_id,
       CASE WHEN count(*) = count(bani) THEN COALESCE(sum(bani), 0) END AS paid_bani,
       max(day) AS last_paid
FROM (SELECT invoice_id, company_id, day,
             CASE WHEN b IS NOT NULL AND v = printf('%s%d.%02d',
                   CASE WHEN b < 0 THEN '-' ELSE '' END, abs(b) / 100, abs(b) % 100)
                  THEN b END AS bani
        FROM (SELECT invoice_id, company_id, day, v,
                     CASE WHEN typeof(v) = 'text' AND abs(CAST(v AS REAL)) < 1e12
                          THEN CAST(round(CAST(v AS REAL) * 100) AS INTEGER) END AS b
                FROM (SELECT p.invoice_id, p.company_id, substr(p.paid_at, 1, 10) AS day,
                             p.amount AS v
                        FROM payments p
                      UNION ALL
                      SELECT s.final_invoice_id, s.company_id, NULL, s.advance_base
                        FROM advance_invoice_settlements s
                      UNION ALL
                      SELECT s.final_invoice_id, s.company_id, NULL, s.advance_vat
                        FROM advance_invoice_settlements s)))
GROUP BY invoice_id, company_id;
CREATE INDEX temp.idx_aging_receivables_paid ON aging_receivables_paid(invoice_id, company_id);

INSERT INTO aging_receivables
SELECT company_id,
       CASE WHEN typeof(issue_date) = 'text' AND total_bani BETWEEN 0 AND paid_bani + 1
            THEN max(issue_date, COALESCE(last_paid, '')) ELSE '~' END AS settled_from,
       invoice_id, total_amount, contact_id, due_date, storno_of_invoice_id, currency,
       exchange_rate, full_number, issue_date, number, status, paid_bani, last_paid
FROM (
  SELECT i.company_id, i.id AS invoice_id, i.total_amount, i.contact_id, i.due_date,
         i.storno_of_invoice_id, i.currency, i.exchange_rate, i.full_number, i.issue_date,
         i.number, i.status,
         CASE WHEN i.b IS NOT NULL AND i.total_amount = printf('%s%d.%02d',
               CASE WHEN i.b < 0 THEN '-' ELSE '' END, abs(i.b) / 100, abs(i.b) % 100)
              THEN i.b END AS total_bani,
         CASE WHEN p.invoice_id IS NULL THEN 0 ELSE p.paid_bani END AS paid_bani,
         p.last_paid
  FROM (SELECT *, CASE WHEN typeof(total_amount) = 'text'
                        AND abs(CAST(total_amount AS REAL)) < 1e12
                       THEN CAST(round(CAST(total_amount AS REAL) * 100) AS INTEGER) END AS b
          FROM invoices NOT INDEXED
         WHERE status IN ('QUEUED', 'SUBMITTED', 'VALIDATED', 'STORNED')) i
  LEFT JOIN aging_receivables_paid p ON p.invoice_id = i.id AND p.company_id = i.company_id
);
DROP TABLE aging_receivables_paid;
CREATE UNIQUE INDEX IF NOT EXISTS idx_aging_receivables_invoice ON aging_receivables(invoice_id);

-- Its rows are read from the table above now.
DROP INDEX IF EXISTS idx_invoices_company_aging;
