-- Lines no longer count into the day totals one by one as they are inserted: entering a
-- trigger and updating a day's row for every line cost as much as writing the line.
-- Posting counts a batch of notes' lines with one grouped statement once they are
-- written; a note written after its lines still counts them itself, and taking lines away
-- or changing them is counted as before.
--
-- That statement reads the amounts in bani from the index of a note's lines, where they
-- are worked out once as a line is written, instead of working them out again from the
-- texts. They are worked out in fewer steps too: the digits between the first character
-- and the decimals are checked with one pattern instead of trimming them away (the same
-- rule: a text counts in bani only when it is plain text with exactly two decimals, at
-- most 19 characters). The columns are computed, not stored, so replacing them rewrites no
-- row; the triggers and the index that read them go first and come back.
DROP TRIGGER IF EXISTS gl_entry_totals_insert;
DROP TRIGGER IF EXISTS gl_entry_totals_delete;
DROP TRIGGER IF EXISTS gl_entry_totals_update;
DROP TRIGGER IF EXISTS gl_journal_totals_insert;
DROP TRIGGER IF EXISTS gl_journal_totals_update;
DROP INDEX IF EXISTS idx_gl_entry_journal_lines;

ALTER TABLE gl_entry DROP COLUMN credit_bani;
ALTER TABLE gl_entry DROP COLUMN debit_bani;
ALTER TABLE gl_entry ADD COLUMN debit_bani INTEGER GENERATED ALWAYS AS (
    CASE WHEN debit = '0.00' THEN 0
         WHEN length(debit) <= 19
          AND (debit GLOB '[0-9]*.[0-9][0-9]' OR debit GLOB '-[0-9]*.[0-9][0-9]')
          AND debit NOT GLOB '?*[^0-9]*???'
         THEN CAST(replace(debit, '.', '') AS INTEGER) END) VIRTUAL;
ALTER TABLE gl_entry ADD COLUMN credit_bani INTEGER GENERATED ALWAYS AS (
    CASE WHEN credit = '0.00' THEN 0
         WHEN length(credit) <= 19
          AND (credit GLOB '[0-9]*.[0-9][0-9]' OR credit GLOB '-[0-9]*.[0-9][0-9]')
          AND credit NOT GLOB '?*[^0-9]*???'
         THEN CAST(replace(credit, '.', '') AS INTEGER) END) VIRTUAL;

-- A note's lines in their order with what the account cards, the journal register and the
-- manual-note list show of them, and their amounts in bani.
CREATE INDEX idx_gl_entry_journal_lines ON gl_entry(journal_pk, record_id, account_code, debit,
    credit, partner_cui, customer_id, amount_fx_foreign, currency_code, debit_bani, credit_bani);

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

CREATE TRIGGER gl_journal_totals_insert AFTER INSERT ON gl_journal
WHEN EXISTS (SELECT 1 FROM gl_entry WHERE journal_pk = NEW.id)
BEGIN
  INSERT INTO gl_day_totals (company_id, account_code, transaction_date, lines, odd_lines,
                             debit_bani, credit_bani)
  SELECT NEW.company_id, e.account_code, NEW.transaction_date, count(*),
         sum(e.debit_bani IS NULL OR e.credit_bani IS NULL),
         sum(COALESCE(e.debit_bani, 0)), sum(COALESCE(e.credit_bani, 0))
  FROM gl_entry e WHERE e.journal_pk = NEW.id GROUP BY e.account_code
  ON CONFLICT DO UPDATE SET lines = lines + excluded.lines,
      odd_lines = odd_lines + excluded.odd_lines,
      debit_bani = debit_bani + excluded.debit_bani,
      credit_bani = credit_bani + excluded.credit_bani;
END;

CREATE TRIGGER gl_journal_totals_update
AFTER UPDATE OF id, company_id, transaction_date ON gl_journal
BEGIN
  UPDATE gl_day_totals SET lines = lines - s.n, odd_lines = odd_lines - s.odd,
      debit_bani = debit_bani - s.debit, credit_bani = credit_bani - s.credit
  FROM (SELECT e.account_code, count(*) AS n,
               sum(e.debit_bani IS NULL OR e.credit_bani IS NULL) AS odd,
               sum(COALESCE(e.debit_bani, 0)) AS debit, sum(COALESCE(e.credit_bani, 0)) AS credit
        FROM gl_entry e WHERE e.journal_pk = OLD.id GROUP BY e.account_code) AS s
  WHERE gl_day_totals.company_id = OLD.company_id AND gl_day_totals.account_code = s.account_code
      AND gl_day_totals.transaction_date = OLD.transaction_date;
  DELETE FROM gl_day_totals WHERE lines = 0 AND company_id = OLD.company_id
      AND transaction_date = OLD.transaction_date
      AND account_code IN (SELECT account_code FROM gl_entry WHERE journal_pk = OLD.id);
  INSERT INTO gl_day_totals (company_id, account_code, transaction_date, lines, odd_lines,
                             debit_bani, credit_bani)
  SELECT NEW.company_id, e.account_code, NEW.transaction_date, count(*),
         sum(e.debit_bani IS NULL OR e.credit_bani IS NULL),
         sum(COALESCE(e.debit_bani, 0)), sum(COALESCE(e.credit_bani, 0))
  FROM gl_entry e WHERE e.journal_pk = NEW.id GROUP BY e.account_code
  ON CONFLICT DO UPDATE SET lines = lines + excluded.lines,
      odd_lines = odd_lines + excluded.odd_lines,
      debit_bani = debit_bani + excluded.debit_bani,
      credit_bani = credit_bani + excluded.credit_bani;
END;
