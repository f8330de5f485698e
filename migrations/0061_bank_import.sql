CREATE TABLE IF NOT EXISTS bank_accounts (
    id TEXT PRIMARY KEY NOT NULL,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    iban TEXT NOT NULL,
    bank_name TEXT NOT NULL DEFAULT '',
    currency TEXT NOT NULL DEFAULT 'RON',
    gl_account TEXT NOT NULL DEFAULT '5121',
    created_at INTEGER NOT NULL DEFAULT (strftime('%s','now'))
);

-- One row per imported file; the content hash stops the same file being imported twice.
CREATE TABLE IF NOT EXISTS bank_statements (
    id TEXT PRIMARY KEY NOT NULL,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    bank_account_id TEXT REFERENCES bank_accounts(id) ON DELETE SET NULL,
    source_format TEXT NOT NULL,
    statement_ref TEXT NOT NULL DEFAULT '',
    opening_balance TEXT NOT NULL DEFAULT '0',
    closing_balance TEXT NOT NULL DEFAULT '0',
    statement_date TEXT NOT NULL DEFAULT '',
    content_hash TEXT NOT NULL,
    created_at INTEGER NOT NULL DEFAULT (strftime('%s','now')),
    UNIQUE (company_id, content_hash)
);

CREATE INDEX IF NOT EXISTS idx_bank_stmt_company ON bank_statements(company_id);

-- status: UNMATCHED | MATCHED | IGNORED. The matched ids are plain text, not
-- foreign keys, so a deleted invoice or payment does not block or cascade here.
CREATE TABLE IF NOT EXISTS bank_transactions (
    id TEXT PRIMARY KEY NOT NULL,
    statement_id TEXT NOT NULL REFERENCES bank_statements(id) ON DELETE CASCADE,
    company_id TEXT NOT NULL,
    booking_date TEXT NOT NULL,
    value_date TEXT,
    amount TEXT NOT NULL,
    currency TEXT NOT NULL DEFAULT 'RON',
    counterparty_name TEXT,
    counterparty_iban TEXT,
    counterparty_cui TEXT,
    reference TEXT,
    txn_hash TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'UNMATCHED',
    matched_invoice_id TEXT,
    matched_payment_id TEXT,
    UNIQUE (statement_id, txn_hash)
);

CREATE INDEX IF NOT EXISTS idx_bank_txn_company ON bank_transactions(company_id);
CREATE INDEX IF NOT EXISTS idx_bank_txn_status ON bank_transactions(company_id, status);
