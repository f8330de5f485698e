-- The trial balance and account cards read a company's notes by date and their lines'
-- accounts and amounts without touching either table.
CREATE INDEX IF NOT EXISTS idx_gl_journal_company_date_id ON gl_journal(company_id, transaction_date, id);
CREATE INDEX IF NOT EXISTS idx_gl_entry_journal_amounts ON gl_entry(journal_pk, account_code, debit, credit);
