-- Register of uploaded e-Transport declarations, kept to follow each UIT's validity.
CREATE TABLE IF NOT EXISTS etransport_declarations (
    id TEXT PRIMARY KEY NOT NULL,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    uit TEXT,
    index_incarcare TEXT NOT NULL DEFAULT '',
    cod_tip_operatiune TEXT NOT NULL DEFAULT '',
    partner_name TEXT NOT NULL DEFAULT '',
    vehicle TEXT NOT NULL DEFAULT '',
    test_mode INTEGER NOT NULL DEFAULT 0,
    submitted_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL,
    created_at INTEGER NOT NULL DEFAULT (unixepoch())
);

CREATE INDEX IF NOT EXISTS idx_etransport_decl_company
    ON etransport_declarations(company_id, submitted_at DESC);
