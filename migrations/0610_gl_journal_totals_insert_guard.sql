-- A note is written before its lines, which then count one by one: its insert trigger
-- found nothing to add yet still set up its grouping for every note. It now runs only
-- when lines of the note are already there.
DROP TRIGGER IF EXISTS gl_journal_totals_insert;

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
