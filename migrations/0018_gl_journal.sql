-- One note per source document: posting replaces a note, it never adds a second one.
CREATE TABLE IF NOT EXISTS gl_journal (
    id TEXT PRIMARY KEY NOT NULL,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    journal_id TEXT NOT NULL,
    journal_type TEXT NOT NULL,
    transaction_id TEXT NOT NULL,
    transaction_date TEXT NOT NULL,
    description TEXT,
    source_type TEXT NOT NULL,
    source_id TEXT NOT NULL,
    customer_id TEXT,
    supplier_id TEXT,
    created_at INTEGER NOT NULL DEFAULT (unixepoch())
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_gl_journal_source ON gl_journal(company_id, source_type, source_id);
CREATE INDEX IF NOT EXISTS idx_gl_journal_company_date ON gl_journal(company_id, transaction_date);

-- Accounts are matched by value against the company's chart; there is no foreign key.
CREATE TABLE IF NOT EXISTS gl_entry (
    id TEXT PRIMARY KEY NOT NULL,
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
    tax_amount TEXT
);
