-- A company's notes by date with what the account cards, the journal register and the
-- manual-note list show of each note, so those read a month's notes from this index alone
-- instead of seeking each note's row in the table. It serves every lookup by company and
-- date the narrower index served, which goes.
CREATE INDEX IF NOT EXISTS idx_gl_journal_company_date_note ON gl_journal(company_id,
    transaction_date, id, transaction_id, journal_id, source_type, source_id, description);
DROP INDEX IF EXISTS idx_gl_journal_company_date_id;
