-- A statement's own currency, and the key that recognises the same statement in another
-- file (a copy with other line ends, a re-export with other texts): account, reference,
-- date and lines. Earlier statements take the currency of their lines.
ALTER TABLE bank_statements ADD COLUMN currency TEXT NOT NULL DEFAULT 'RON';
ALTER TABLE bank_statements ADD COLUMN fingerprint TEXT;
UPDATE bank_statements SET currency = COALESCE(
    (SELECT t.currency FROM bank_transactions t WHERE t.statement_id = bank_statements.id
     ORDER BY t.rowid LIMIT 1), 'RON');
CREATE INDEX IF NOT EXISTS idx_bank_stmt_fingerprint ON bank_statements(company_id, fingerprint);
