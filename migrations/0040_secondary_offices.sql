CREATE TABLE IF NOT EXISTS secondary_offices (
    id TEXT PRIMARY KEY NOT NULL,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    cif TEXT NOT NULL,
    name TEXT NOT NULL DEFAULT '',
    created_at INTEGER NOT NULL DEFAULT (unixepoch()),
    UNIQUE (company_id, cif)
);

-- '' means the head office.
ALTER TABLE employees ADD COLUMN sediu_cif TEXT NOT NULL DEFAULT '';
