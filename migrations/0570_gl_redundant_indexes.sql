-- Each of these is the leading part of a wider index on the same table, which serves every
-- lookup it served; keeping both only made every note and line written pay for one more tree.
DROP INDEX IF EXISTS idx_gl_entry_journal;
DROP INDEX IF EXISTS idx_gl_journal_company_date;
