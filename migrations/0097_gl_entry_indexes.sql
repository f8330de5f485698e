-- Account lookups, and the cascade delete from gl_journal.
CREATE INDEX IF NOT EXISTS idx_gl_entry_account ON gl_entry(account_code);
CREATE INDEX IF NOT EXISTS idx_gl_entry_journal ON gl_entry(journal_pk);
