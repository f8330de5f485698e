-- Audit entries moved out of audit_log by the retention job. No foreign key and
-- no trigger: the job copies with INSERT OR IGNORE, then deletes the originals.
CREATE TABLE IF NOT EXISTS audit_archive (
    id TEXT PRIMARY KEY,
    action TEXT NOT NULL,
    entity_type TEXT NOT NULL,
    entity_id TEXT NOT NULL,
    metadata TEXT,
    created_at INTEGER NOT NULL,
    archived_at INTEGER NOT NULL DEFAULT (unixepoch())
);

CREATE INDEX IF NOT EXISTS idx_audit_archive_created ON audit_archive(created_at);
