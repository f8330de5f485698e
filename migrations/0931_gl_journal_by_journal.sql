-- A company's notes journal by journal, in the order the audit file lists each journal's
-- notes: a journal's lines of a period are read in that order from here, without the
-- period's other notes and without sorting them.
CREATE UNIQUE INDEX IF NOT EXISTS idx_gl_journal_company_journal ON gl_journal(company_id,
    journal_id, transaction_date, transaction_id, id);
