-- Archived audit entries keep who acted and for which company, as the live entries do.
ALTER TABLE audit_archive ADD COLUMN company_id TEXT;
ALTER TABLE audit_archive ADD COLUMN user_id TEXT;
ALTER TABLE audit_archive ADD COLUMN user_label TEXT;
