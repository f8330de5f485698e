-- Stock counts: a session per count, its counted lines, and the inventory
-- register written when a session is finalized.

-- type: ANUAL | INCEPERE | INCETARE | PREDARE_GESTIUNE | CALAMITATE; status: DRAFT | FINALIZED
CREATE TABLE IF NOT EXISTS inventory_sessions (
    id TEXT PRIMARY KEY NOT NULL,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    reference_date TEXT NOT NULL,
    fiscal_year INTEGER NOT NULL,
    type TEXT NOT NULL DEFAULT 'ANUAL',
    gestiune TEXT,
    status TEXT NOT NULL DEFAULT 'DRAFT',
    comisie_members TEXT NOT NULL DEFAULT '[]',
    notes TEXT,
    created_at INTEGER NOT NULL DEFAULT (unixepoch()),
    updated_at INTEGER NOT NULL DEFAULT (unixepoch())
);

CREATE INDEX IF NOT EXISTS idx_inventory_sessions_company
    ON inventory_sessions(company_id, fiscal_year);

-- diff_cause: perisabilitati | imputabil | neimputabil | depreciere | altele.
-- product_id has no foreign key so a count keeps the id of a deleted product.
CREATE TABLE IF NOT EXISTS inventory_lines (
    id TEXT PRIMARY KEY NOT NULL,
    session_id TEXT NOT NULL REFERENCES inventory_sessions(id) ON DELETE CASCADE,
    account_code TEXT NOT NULL,
    item_name TEXT NOT NULL,
    um TEXT NOT NULL DEFAULT 'buc',
    qty_scriptic TEXT NOT NULL DEFAULT '0.000000',
    qty_faptic TEXT NOT NULL DEFAULT '0.000000',
    unit_price TEXT NOT NULL DEFAULT '0.00',
    value_contabila TEXT NOT NULL DEFAULT '0.00',
    value_inventar TEXT NOT NULL DEFAULT '0.00',
    diff_value TEXT NOT NULL DEFAULT '0.00',
    diff_cause TEXT,
    imputable INTEGER NOT NULL DEFAULT 0,
    product_id TEXT,
    created_at INTEGER NOT NULL DEFAULT (unixepoch()),
    updated_at INTEGER NOT NULL DEFAULT (unixepoch())
);

CREATE INDEX IF NOT EXISTS idx_inventory_lines_session ON inventory_lines(session_id);

-- Columns 1-6 of form 14-1-2: seq_no, recap_text, value_contabila,
-- value_inventar, diff_value, diff_cause. source_session_id NULL = manual entry.
CREATE TABLE IF NOT EXISTS registru_inventar_entries (
    id TEXT PRIMARY KEY NOT NULL,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    fiscal_year INTEGER NOT NULL,
    seq_no INTEGER NOT NULL,
    recap_text TEXT NOT NULL,
    value_contabila TEXT NOT NULL DEFAULT '0.00',
    value_inventar TEXT NOT NULL DEFAULT '0.00',
    diff_value TEXT NOT NULL DEFAULT '0.00',
    diff_cause TEXT NOT NULL DEFAULT '',
    source_session_id TEXT,
    created_at INTEGER NOT NULL DEFAULT (unixepoch()),
    UNIQUE (company_id, fiscal_year, seq_no)
);

CREATE INDEX IF NOT EXISTS idx_registru_inventar_company_year
    ON registru_inventar_entries(company_id, fiscal_year, seq_no);
