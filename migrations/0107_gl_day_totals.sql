-- Ledger amounts in integer bani beside their texts, and each company's lines summed per
-- account and day, kept by the triggers below whatever writes gl_entry or gl_journal: the
-- trial balance reads a few rows per account and day instead of joining every line to its
-- note. Sums stay exact: an amount counts in bani only when it is plain text with exactly
-- two decimals ("123.45", "-0.50"); any other line is counted in odd_lines, and a report
-- over days with odd lines sums the texts themselves.
ALTER TABLE gl_entry ADD COLUMN debit_bani INTEGER GENERATED ALWAYS AS (
    CASE WHEN length(debit) <= 19
          AND (debit GLOB '[0-9]*.[0-9][0-9]' OR debit GLOB '-[0-9]*.[0-9][0-9]')
          AND ltrim(substr(debit, 1, length(debit) - 3), '-') NOT GLOB '*[^0-9]*'
         THEN CAST(replace(debit, '.', '') AS INTEGER) END) VIRTUAL;
ALTER TABLE gl_entry ADD COLUMN credit_bani INTEGER GENERATED ALWAYS AS (
    CASE WHEN length(credit) <= 19
          AND (credit GLOB '[0-9]*.[0-9][0-9]' OR credit GLOB '-[0-9]*.[0-9][0-9]')
          AND ltrim(substr(credit, 1, length(credit) - 3), '-') NOT GLOB '*[^0-9]*'
         THEN CAST(replace(credit, '.', '') AS INTEGER) END) VIRTUAL;

CREATE TABLE IF NOT EXISTS gl_day_totals (
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    account_code TEXT NOT NULL,
    transaction_date TEXT NOT NULL,
    lines INTEGER NOT NULL,
    odd_lines INTEGER NOT NULL,
    debit_bani INTEGER NOT NULL,
    credit_bani INTEGER NOT NULL,
    PRIMARY KEY (company_id, account_code, transaction_date)
) WITHOUT ROWID;

INSERT INTO gl_day_totals (company_id, account_code, transaction_date, lines, odd_lines,
                           debit_bani, credit_bani)
SELECT j.company_id, e.account_code, j.transaction_date, count(*),
       sum(e.debit_bani IS NULL OR e.credit_bani IS NULL),
       sum(COALESCE(e.debit_bani, 0)), sum(COALESCE(e.credit_bani, 0))
FROM gl_entry e JOIN gl_journal j ON j.id = e.journal_pk
GROUP BY j.company_id, e.account_code, j.transaction_date;

-- A line counts on its note's day; a line whose note is not there yet counts once the
-- note is inserted. Taking away only updates rows that are there, and drops a day's row
-- once its last line is gone.
CREATE TRIGGER IF NOT EXISTS gl_entry_totals_insert AFTER INSERT ON gl_entry
BEGIN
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

CREATE TRIGGER IF NOT EXISTS gl_entry_totals_delete AFTER DELETE ON gl_entry
BEGIN
  UPDATE gl_day_totals SET lines = lines - 1,
      odd_lines = odd_lines - (OLD.debit_bani IS NULL OR OLD.credit_bani IS NULL),
      debit_bani = debit_bani - COALESCE(OLD.debit_bani, 0),
      credit_bani = credit_bani - COALESCE(OLD.credit_bani, 0)
  FROM gl_journal j WHERE j.id = OLD.journal_pk AND gl_day_totals.company_id = j.company_id
      AND gl_day_totals.account_code = OLD.account_code AND gl_day_totals.transaction_date = j.transaction_date;
  DELETE FROM gl_day_totals WHERE lines = 0 AND account_code = OLD.account_code
      AND (company_id, transaction_date) IN
          (SELECT company_id, transaction_date FROM gl_journal WHERE id = OLD.journal_pk);
END;

CREATE TRIGGER IF NOT EXISTS gl_entry_totals_update
AFTER UPDATE OF journal_pk, account_code, debit, credit ON gl_entry
BEGIN
  UPDATE gl_day_totals SET lines = lines - 1,
      odd_lines = odd_lines - (OLD.debit_bani IS NULL OR OLD.credit_bani IS NULL),
      debit_bani = debit_bani - COALESCE(OLD.debit_bani, 0),
      credit_bani = credit_bani - COALESCE(OLD.credit_bani, 0)
  FROM gl_journal j WHERE j.id = OLD.journal_pk AND gl_day_totals.company_id = j.company_id
      AND gl_day_totals.account_code = OLD.account_code AND gl_day_totals.transaction_date = j.transaction_date;
  DELETE FROM gl_day_totals WHERE lines = 0 AND account_code = OLD.account_code
      AND (company_id, transaction_date) IN
          (SELECT company_id, transaction_date FROM gl_journal WHERE id = OLD.journal_pk);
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

CREATE TRIGGER IF NOT EXISTS gl_journal_totals_insert AFTER INSERT ON gl_journal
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

-- Before the note goes, while its lines (then deleted by the cascade, which finds no note
-- left to take them from) can still be read.
CREATE TRIGGER IF NOT EXISTS gl_journal_totals_delete BEFORE DELETE ON gl_journal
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
END;

CREATE TRIGGER IF NOT EXISTS gl_journal_totals_update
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
