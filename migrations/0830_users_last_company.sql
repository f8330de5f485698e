-- The company a user worked in last, chosen again when the user signs in elsewhere or the
-- browser profile remembers none. Not a foreign key: a deleted company is simply not chosen.
ALTER TABLE users ADD COLUMN last_company_id TEXT;
