-- Declaration exports under way: a row from the moment an export locks its months until its
-- filing is recorded or its locks are given back, so that a start after a crash finishes
-- or undoes what a dead process left. `process_token` names the process that runs the
-- export; `renamed_file` is the identity of the staged file once it is being renamed to
-- `dest_path`, by which a file found whole in place is known as this export's.
CREATE TABLE declaration_exports (
    id TEXT PRIMARY KEY NOT NULL,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    period TEXT NOT NULL,
    last_period TEXT,
    is_rectificative INTEGER NOT NULL DEFAULT 0,
    record_filing INTEGER NOT NULL DEFAULT 1,
    staged_path TEXT NOT NULL,
    dest_path TEXT NOT NULL,
    process_token TEXT NOT NULL,
    started_at INTEGER NOT NULL,
    renamed_file TEXT
);

CREATE INDEX idx_declaration_exports_company ON declaration_exports(company_id);
