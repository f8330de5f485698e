-- Who acted, for attributed audit entries; older rows stay NULL.
ALTER TABLE audit_log ADD COLUMN user_id TEXT;
ALTER TABLE audit_log ADD COLUMN user_label TEXT;
