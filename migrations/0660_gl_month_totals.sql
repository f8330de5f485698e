-- Each company's lines summed per account and month, kept from the day totals by the
-- triggers below whatever changes those: the openings of a month's account cards read a
-- row per account and earlier month instead of every earlier day. A month is the first
-- seven characters of its days' dates, so a date is before another exactly when its month
-- is before the other's, or the months are one and the day is before.
CREATE TABLE IF NOT EXISTS gl_month_totals (
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    account_code TEXT NOT NULL,
    month TEXT NOT NULL,
    lines INTEGER NOT NULL,
    odd_lines INTEGER NOT NULL,
    debit_bani INTEGER NOT NULL,
    credit_bani INTEGER NOT NULL,
    PRIMARY KEY (company_id, account_code, month)
) WITHOUT ROWID;

-- A sum past an integer's range turns real, as the day totals' own additions do, which
-- tells the reports to sum the texts instead.
INSERT INTO gl_month_totals (company_id, account_code, month, lines, odd_lines, debit_bani,
                             credit_bani)
SELECT company_id, account_code, substr(transaction_date, 1, 7), sum(lines), sum(odd_lines),
       gl_bani_sum(debit_bani), gl_bani_sum(credit_bani)
FROM gl_day_totals GROUP BY company_id, account_code, substr(transaction_date, 1, 7);

CREATE TRIGGER gl_day_totals_month_insert AFTER INSERT ON gl_day_totals
BEGIN
  INSERT INTO gl_month_totals (company_id, account_code, month, lines, odd_lines, debit_bani,
                               credit_bani)
  VALUES (NEW.company_id, NEW.account_code, substr(NEW.transaction_date, 1, 7), NEW.lines,
          NEW.odd_lines, NEW.debit_bani, NEW.credit_bani)
  ON CONFLICT DO UPDATE SET lines = lines + excluded.lines,
      odd_lines = odd_lines + excluded.odd_lines,
      debit_bani = debit_bani + excluded.debit_bani,
      credit_bani = credit_bani + excluded.credit_bani;
END;

-- A day's row counted again: its month takes the difference.
CREATE TRIGGER gl_day_totals_month_update AFTER UPDATE ON gl_day_totals
WHEN NEW.company_id = OLD.company_id AND NEW.account_code = OLD.account_code
 AND substr(NEW.transaction_date, 1, 7) = substr(OLD.transaction_date, 1, 7)
BEGIN
  UPDATE gl_month_totals SET lines = lines + (NEW.lines - OLD.lines),
      odd_lines = odd_lines + (NEW.odd_lines - OLD.odd_lines),
      debit_bani = debit_bani + (NEW.debit_bani - OLD.debit_bani),
      credit_bani = credit_bani + (NEW.credit_bani - OLD.credit_bani)
  WHERE company_id = OLD.company_id AND account_code = OLD.account_code
    AND month = substr(OLD.transaction_date, 1, 7);
END;

-- A day's row given another key: it leaves its month and joins the other.
CREATE TRIGGER gl_day_totals_month_move AFTER UPDATE ON gl_day_totals
WHEN NEW.company_id IS NOT OLD.company_id OR NEW.account_code IS NOT OLD.account_code
  OR substr(NEW.transaction_date, 1, 7) IS NOT substr(OLD.transaction_date, 1, 7)
BEGIN
  UPDATE gl_month_totals SET lines = lines - OLD.lines, odd_lines = odd_lines - OLD.odd_lines,
      debit_bani = debit_bani - OLD.debit_bani, credit_bani = credit_bani - OLD.credit_bani
  WHERE company_id = OLD.company_id AND account_code = OLD.account_code
    AND month = substr(OLD.transaction_date, 1, 7);
  DELETE FROM gl_month_totals WHERE lines = 0 AND company_id = OLD.company_id
    AND account_code = OLD.account_code AND month = substr(OLD.transaction_date, 1, 7);
  INSERT INTO gl_month_totals (company_id, account_code, month, lines, odd_lines, debit_bani,
                               credit_bani)
  VALUES (NEW.company_id, NEW.account_code, substr(NEW.transaction_date, 1, 7), NEW.lines,
          NEW.odd_lines, NEW.debit_bani, NEW.credit_bani)
  ON CONFLICT DO UPDATE SET lines = lines + excluded.lines,
      odd_lines = odd_lines + excluded.odd_lines,
      debit_bani = debit_bani + excluded.debit_bani,
      credit_bani = credit_bani + excluded.credit_bani;
END;

CREATE TRIGGER gl_day_totals_month_delete AFTER DELETE ON gl_day_totals
BEGIN
  UPDATE gl_month_totals SET lines = lines - OLD.lines, odd_lines = odd_lines - OLD.odd_lines,
      debit_bani = debit_bani - OLD.debit_bani, credit_bani = credit_bani - OLD.credit_bani
  WHERE company_id = OLD.company_id AND account_code = OLD.account_code
    AND month = substr(OLD.transaction_date, 1, 7);
  DELETE FROM gl_month_totals WHERE lines = 0 AND company_id = OLD.company_id
    AND account_code = OLD.account_code AND month = substr(OLD.transaction_date, 1, 7);
END;
