-- A note's lines are read together, in their order, by everything that reads the ledger:
-- the table now keeps them that way, so the copy of every line in an index by note (and the
-- index of line ids nothing looks up) is gone, and writing a line fills two trees instead of
-- four. A line's id stays as it was; the note, its line number and the id make its key, so
-- every line already stored keeps its place whatever its numbering. SQLite rebuilds a
-- table to change its key: the lines move to a new one, with their triggers, and the
-- notes' triggers that read them keep naming the table as they did.
PRAGMA foreign_keys = OFF;
PRAGMA legacy_alter_table = ON;

CREATE TABLE gl_entry_new (
    id TEXT NOT NULL,
    journal_pk TEXT NOT NULL REFERENCES gl_journal(id) ON DELETE CASCADE,
    record_id INTEGER NOT NULL,
    account_code TEXT NOT NULL,
    debit TEXT NOT NULL DEFAULT '0.00',
    credit TEXT NOT NULL DEFAULT '0.00',
    partner_cui TEXT,
    customer_id TEXT,
    supplier_id TEXT,
    tax_type TEXT,
    tax_code TEXT,
    tax_percentage TEXT,
    tax_base TEXT,
    tax_amount TEXT,
    amount_fx_foreign TEXT,
    currency_code TEXT,
    debit_bani INTEGER GENERATED ALWAYS AS (
    CASE WHEN debit = '0.00' THEN 0
         WHEN length(debit) <= 19
          AND (debit GLOB '[0-9]*.[0-9][0-9]' OR debit GLOB '-[0-9]*.[0-9][0-9]')
          AND debit NOT GLOB '?*[^0-9]*???'
         THEN CAST(replace(debit, '.', '') AS INTEGER) END) VIRTUAL,
    credit_bani INTEGER GENERATED ALWAYS AS (
    CASE WHEN credit = '0.00' THEN 0
         WHEN length(credit) <= 19
          AND (credit GLOB '[0-9]*.[0-9][0-9]' OR credit GLOB '-[0-9]*.[0-9][0-9]')
          AND credit NOT GLOB '?*[^0-9]*???'
         THEN CAST(replace(credit, '.', '') AS INTEGER) END) VIRTUAL,
    exchange_rate TEXT,
    PRIMARY KEY (journal_pk, record_id, id)
) WITHOUT ROWID;
INSERT INTO gl_entry_new (id, journal_pk, record_id, account_code, debit, credit, partner_cui,
    customer_id, supplier_id, tax_type, tax_code, tax_percentage, tax_base, tax_amount,
    amount_fx_foreign, currency_code, exchange_rate)
SELECT id, journal_pk, record_id, account_code, debit, credit, partner_cui, customer_id,
    supplier_id, tax_type, tax_code, tax_percentage, tax_base, tax_amount, amount_fx_foreign,
    currency_code, exchange_rate
FROM gl_entry;
DROP TABLE gl_entry;
ALTER TABLE gl_entry_new RENAME TO gl_entry;
PRAGMA legacy_alter_table = OFF;

CREATE INDEX idx_gl_entry_currency ON gl_entry(currency_code) WHERE currency_code IS NOT NULL;
CREATE INDEX idx_gl_entry_account_amounts ON gl_entry(account_code, journal_pk, debit, credit,
    tax_percentage);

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

-- Lines are counted into the totals by their writer, whether they come after their note or
-- before it: a note no longer counts lines found already there. A trigger on a note's
-- insert was entered for every note written, and entering it cost the ledger's largest
-- writer more than the notes' own rows; the only writer of lines writes each note first.
DROP TRIGGER gl_journal_totals_insert;
DROP TRIGGER gl_journal_partner_totals_insert;
