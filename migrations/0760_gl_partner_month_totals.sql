-- Each company's partner lines summed per partner and month: the partners' opening and
-- closing balances of an audit file read a row per partner and month instead of every
-- line of the books. A partner is the pair of the line's customer and supplier ids (a
-- missing one is ''); lines with neither count nowhere. Kept like the day totals: posting
-- counts a batch of notes' lines once they are written, and the triggers below follow
-- every later change of a line or a note.
CREATE TABLE IF NOT EXISTS gl_partner_month_totals (
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    month TEXT NOT NULL,
    customer_id TEXT NOT NULL,
    supplier_id TEXT NOT NULL,
    lines INTEGER NOT NULL,
    odd_lines INTEGER NOT NULL,
    debit_bani INTEGER NOT NULL,
    credit_bani INTEGER NOT NULL,
    PRIMARY KEY (company_id, month, customer_id, supplier_id)
) WITHOUT ROWID;

INSERT INTO gl_partner_month_totals (company_id, month, customer_id, supplier_id, lines,
                                     odd_lines, debit_bani, credit_bani)
SELECT j.company_id, substr(j.transaction_date, 1, 7), COALESCE(e.customer_id, ''),
       COALESCE(e.supplier_id, ''), count(*),
       sum(e.debit_bani IS NULL OR e.credit_bani IS NULL), gl_bani_sum(e.debit_bani),
       gl_bani_sum(e.credit_bani)
FROM gl_journal j JOIN gl_entry e ON e.journal_pk = j.id
WHERE COALESCE(e.customer_id, '') != '' OR COALESCE(e.supplier_id, '') != ''
GROUP BY 1, 2, 3, 4;

-- A line whose note is not there counted nowhere, so there is nothing to take away.
CREATE TRIGGER gl_entry_partner_totals_delete AFTER DELETE ON gl_entry
WHEN COALESCE(OLD.customer_id, '') != '' OR COALESCE(OLD.supplier_id, '') != ''
BEGIN
  UPDATE gl_partner_month_totals SET lines = lines - 1,
      odd_lines = odd_lines - (OLD.debit_bani IS NULL OR OLD.credit_bani IS NULL),
      debit_bani = debit_bani - COALESCE(OLD.debit_bani, 0),
      credit_bani = credit_bani - COALESCE(OLD.credit_bani, 0)
  WHERE company_id = (SELECT company_id FROM gl_journal WHERE id = OLD.journal_pk)
    AND month = (SELECT substr(transaction_date, 1, 7) FROM gl_journal WHERE id = OLD.journal_pk)
    AND customer_id = COALESCE(OLD.customer_id, '')
    AND supplier_id = COALESCE(OLD.supplier_id, '');
  DELETE FROM gl_partner_month_totals WHERE lines = 0
    AND company_id = (SELECT company_id FROM gl_journal WHERE id = OLD.journal_pk)
    AND month = (SELECT substr(transaction_date, 1, 7) FROM gl_journal WHERE id = OLD.journal_pk)
    AND customer_id = COALESCE(OLD.customer_id, '')
    AND supplier_id = COALESCE(OLD.supplier_id, '');
END;

-- A line changed: it leaves its partner's month as it was and joins it (or another) as it
-- is. A side without a partner has no row to take from, and adds none.
CREATE TRIGGER gl_entry_partner_totals_update
AFTER UPDATE OF journal_pk, debit, credit, customer_id, supplier_id ON gl_entry
WHEN COALESCE(OLD.customer_id, '') != '' OR COALESCE(OLD.supplier_id, '') != ''
  OR COALESCE(NEW.customer_id, '') != '' OR COALESCE(NEW.supplier_id, '') != ''
BEGIN
  UPDATE gl_partner_month_totals SET lines = lines - 1,
      odd_lines = odd_lines - (OLD.debit_bani IS NULL OR OLD.credit_bani IS NULL),
      debit_bani = debit_bani - COALESCE(OLD.debit_bani, 0),
      credit_bani = credit_bani - COALESCE(OLD.credit_bani, 0)
  WHERE company_id = (SELECT company_id FROM gl_journal WHERE id = OLD.journal_pk)
    AND month = (SELECT substr(transaction_date, 1, 7) FROM gl_journal WHERE id = OLD.journal_pk)
    AND customer_id = COALESCE(OLD.customer_id, '')
    AND supplier_id = COALESCE(OLD.supplier_id, '');
  DELETE FROM gl_partner_month_totals WHERE lines = 0
    AND company_id = (SELECT company_id FROM gl_journal WHERE id = OLD.journal_pk)
    AND month = (SELECT substr(transaction_date, 1, 7) FROM gl_journal WHERE id = OLD.journal_pk)
    AND customer_id = COALESCE(OLD.customer_id, '')
    AND supplier_id = COALESCE(OLD.supplier_id, '');
  INSERT INTO gl_partner_month_totals (company_id, month, customer_id, supplier_id, lines,
                                       odd_lines, debit_bani, credit_bani)
  SELECT j.company_id, substr(j.transaction_date, 1, 7), COALESCE(NEW.customer_id, ''),
         COALESCE(NEW.supplier_id, ''), 1, NEW.debit_bani IS NULL OR NEW.credit_bani IS NULL,
         COALESCE(NEW.debit_bani, 0), COALESCE(NEW.credit_bani, 0)
  FROM gl_journal j WHERE j.id = NEW.journal_pk
    AND (COALESCE(NEW.customer_id, '') != '' OR COALESCE(NEW.supplier_id, '') != '')
  ON CONFLICT DO UPDATE SET lines = lines + excluded.lines,
      odd_lines = odd_lines + excluded.odd_lines,
      debit_bani = debit_bani + excluded.debit_bani,
      credit_bani = credit_bani + excluded.credit_bani;
END;

-- A note written after its lines counts them itself.
CREATE TRIGGER gl_journal_partner_totals_insert AFTER INSERT ON gl_journal
WHEN EXISTS (SELECT 1 FROM gl_entry WHERE journal_pk = NEW.id
             AND (COALESCE(customer_id, '') != '' OR COALESCE(supplier_id, '') != ''))
BEGIN
  INSERT INTO gl_partner_month_totals (company_id, month, customer_id, supplier_id, lines,
                                       odd_lines, debit_bani, credit_bani)
  SELECT NEW.company_id, substr(NEW.transaction_date, 1, 7), COALESCE(e.customer_id, ''),
         COALESCE(e.supplier_id, ''), count(*),
         sum(e.debit_bani IS NULL OR e.credit_bani IS NULL), gl_bani_sum(e.debit_bani),
         gl_bani_sum(e.credit_bani)
  FROM gl_entry e WHERE e.journal_pk = NEW.id
    AND (COALESCE(e.customer_id, '') != '' OR COALESCE(e.supplier_id, '') != '')
  GROUP BY 3, 4
  ON CONFLICT DO UPDATE SET lines = lines + excluded.lines,
      odd_lines = odd_lines + excluded.odd_lines,
      debit_bani = debit_bani + excluded.debit_bani,
      credit_bani = credit_bani + excluded.credit_bani;
END;

-- A note given another company or date takes its partner lines along.
CREATE TRIGGER gl_journal_partner_totals_update
AFTER UPDATE OF id, company_id, transaction_date ON gl_journal
BEGIN
  UPDATE gl_partner_month_totals SET lines = lines - s.n, odd_lines = odd_lines - s.odd,
      debit_bani = debit_bani - s.debit, credit_bani = credit_bani - s.credit
  FROM (SELECT COALESCE(e.customer_id, '') AS customer, COALESCE(e.supplier_id, '') AS supplier,
               count(*) AS n, sum(e.debit_bani IS NULL OR e.credit_bani IS NULL) AS odd,
               gl_bani_sum(e.debit_bani) AS debit, gl_bani_sum(e.credit_bani) AS credit
        FROM gl_entry e WHERE e.journal_pk = OLD.id
          AND (COALESCE(e.customer_id, '') != '' OR COALESCE(e.supplier_id, '') != '')
        GROUP BY 1, 2) AS s
  WHERE gl_partner_month_totals.company_id = OLD.company_id
    AND gl_partner_month_totals.month = substr(OLD.transaction_date, 1, 7)
    AND gl_partner_month_totals.customer_id = s.customer
    AND gl_partner_month_totals.supplier_id = s.supplier;
  DELETE FROM gl_partner_month_totals WHERE lines = 0 AND company_id = OLD.company_id
    AND month = substr(OLD.transaction_date, 1, 7);
  INSERT INTO gl_partner_month_totals (company_id, month, customer_id, supplier_id, lines,
                                       odd_lines, debit_bani, credit_bani)
  SELECT NEW.company_id, substr(NEW.transaction_date, 1, 7), COALESCE(e.customer_id, ''),
         COALESCE(e.supplier_id, ''), count(*),
         sum(e.debit_bani IS NULL OR e.credit_bani IS NULL), gl_bani_sum(e.debit_bani),
         gl_bani_sum(e.credit_bani)
  FROM gl_entry e WHERE e.journal_pk = NEW.id
    AND (COALESCE(e.customer_id, '') != '' OR COALESCE(e.supplier_id, '') != '')
  GROUP BY 3, 4
  ON CONFLICT DO UPDATE SET lines = lines + excluded.lines,
      odd_lines = odd_lines + excluded.odd_lines,
      debit_bani = debit_bani + excluded.debit_bani,
      credit_bani = credit_bani + excluded.credit_bani;
END;
