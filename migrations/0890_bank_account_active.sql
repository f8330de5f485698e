-- An account whose statements stay in the books is set aside instead of deleted: it keeps
-- its statements and leaves the import's choice of accounts.
ALTER TABLE bank_accounts ADD COLUMN is_active INTEGER NOT NULL DEFAULT 1;
CREATE INDEX IF NOT EXISTS idx_bank_stmt_account ON bank_statements(bank_account_id);
