-- No foreign key: entries outlive their company and global events carry NULL.
ALTER TABLE audit_log ADD COLUMN company_id TEXT;

CREATE INDEX IF NOT EXISTS idx_audit_company ON audit_log(company_id);
