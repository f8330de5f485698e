-- The import alone writes a statement's lines and numbers a repeated line hash itself, so
-- the unique (statement, hash) key guarded nothing, while it put every line at a random
-- place of its tree: most of the cost of importing a large statement. SQLite keeps a
-- table's unique key until the table is rebuilt, so the lines move to a table with a plain
-- index by statement; the (company, status) index stays.
PRAGMA foreign_keys = OFF;

CREATE TABLE bank_transactions_new (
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
    matched_payment_id TEXT
);
INSERT INTO bank_transactions_new (rowid, id, statement_id, company_id, booking_date,
    value_date, amount, currency, counterparty_name, counterparty_iban, counterparty_cui,
    reference, txn_hash, status, matched_invoice_id, matched_payment_id)
SELECT rowid, id, statement_id, company_id, booking_date, value_date, amount, currency,
    counterparty_name, counterparty_iban, counterparty_cui, reference, txn_hash, status,
    matched_invoice_id, matched_payment_id
FROM bank_transactions;
DROP TABLE bank_transactions;
ALTER TABLE bank_transactions_new RENAME TO bank_transactions;
CREATE INDEX IF NOT EXISTS idx_bank_txn_statement ON bank_transactions(statement_id);
CREATE INDEX IF NOT EXISTS idx_bank_txn_status ON bank_transactions(company_id, status);
