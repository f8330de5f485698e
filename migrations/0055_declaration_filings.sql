-- One row per successful declaration export; exporting again adds another row.
CREATE TABLE IF NOT EXISTS declaration_filings (
    id TEXT PRIMARY KEY NOT NULL,
    company_id TEXT NOT NULL,
    kind TEXT NOT NULL,
    period TEXT NOT NULL,
    is_rectificative INTEGER NOT NULL DEFAULT 0,
    file_path TEXT,
    anaf_status TEXT NOT NULL DEFAULT 'EXPORTED',
    filed_at INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_decl_filings_company ON declaration_filings(company_id, kind, period);
