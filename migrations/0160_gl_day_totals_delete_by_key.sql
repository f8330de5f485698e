-- The day totals are taken down line by line through their primary key, with no join,
-- grouping or IN list: each of those built and freed a temporary table for every line and
-- note deleted, which made replacing notes many times slower than writing them. A note's
-- lines now go first, while the note still gives their company and day; the cascade then
-- finds none left.
DROP TRIGGER IF EXISTS gl_journal_totals_delete;
DROP TRIGGER IF EXISTS gl_entry_totals_delete;
DROP TRIGGER IF EXISTS gl_entry_totals_update;

CREATE TRIGGER gl_journal_totals_delete BEFORE DELETE ON gl_journal
BEGIN
  DELETE FROM gl_entry WHERE journal_pk = OLD.id;
END;

-- A line whose note is not there counted nowhere, so there is nothing to take away.
CREATE TRIGGER gl_entry_totals_delete AFTER DELETE ON gl_entry
BEGIN
  UPDATE gl_day_totals SET lines = lines - 1,
      odd_lines = odd_lines - (OLD.debit_bani IS NULL OR OLD.credit_bani IS NULL),
      debit_bani = debit_bani - COALESCE(OLD.debit_bani, 0),
      credit_bani = credit_bani - COALESCE(OLD.credit_bani, 0)
  WHERE company_id = (SELECT company_id FROM gl_journal WHERE id = OLD.journal_pk)
    AND account_code = OLD.account_code
    AND transaction_date = (SELECT transaction_date FROM gl_journal WHERE id = OLD.journal_pk);
  DELETE FROM gl_day_totals WHERE lines = 0
    AND company_id = (SELECT company_id FROM gl_journal WHERE id = OLD.journal_pk)
    AND account_code = OLD.account_code
    AND transaction_date = (SELECT transaction_date FROM gl_journal WHERE id = OLD.journal_pk);
END;

CREATE TRIGGER gl_entry_totals_update
AFTER UPDATE OF journal_pk, account_code, debit, credit ON gl_entry
BEGIN
  UPDATE gl_day_totals SET lines = lines - 1,
      odd_lines = odd_lines - (OLD.debit_bani IS NULL OR OLD.credit_bani IS NULL),
      debit_bani = debit_bani - COALESCE(OLD.debit_bani, 0),
      credit_bani = credit_bani - COALESCE(OLD.credit_bani, 0)
  WHERE company_id = (SELECT company_id FROM gl_journal WHERE id = OLD.journal_pk)
    AND account_code = OLD.account_code
    AND transaction_date = (SELECT transaction_date FROM gl_journal WHERE id = OLD.journal_pk);
  DELETE FROM gl_day_totals WHERE lines = 0
    AND company_id = (SELECT company_id FROM gl_journal WHERE id = OLD.journal_pk)
    AND account_code = OLD.account_code
    AND transaction_date = (SELECT transaction_date FROM gl_journal WHERE id = OLD.journal_pk);
  INSERT INTO gl_day_totals (company_id, account_code, transaction_date, lines, odd_lines,
                             debit_bani, credit_bani)
  SELECT j.company_id, NEW.account_code, j.transaction_date, 1,
         NEW.debit_bani IS NULL OR NEW.credit_bani IS NULL,
         COALESCE(NEW.debit_bani, 0), COALESCE(NEW.credit_bani, 0)
  FROM gl_journal j WHERE j.id = NEW.journal_pk
  ON CONFLICT DO UPDATE SET lines = lines + excluded.lines,
      odd_lines = odd_lines + excluded.odd_lines,
      debit_bani = debit_bani + excluded.debit_bani,
      credit_bani = credit_bani + excluded.credit_bani;
END;
