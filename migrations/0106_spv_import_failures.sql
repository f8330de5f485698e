-- Received-invoice messages whose import failed: the synchronisation takes them again on
-- its next run, counts the failures and tells the user once they repeat. A row goes when
-- the message is imported.
CREATE TABLE IF NOT EXISTS spv_import_failures (
    message_id TEXT PRIMARY KEY,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    failures INTEGER NOT NULL DEFAULT 0,
    last_error TEXT NOT NULL DEFAULT '',
    last_failed_at INTEGER NOT NULL DEFAULT (unixepoch())
);
