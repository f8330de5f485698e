-- The person the authority may ask about the company's files (the audit file's header
-- names them); NULL until the user gives one.
ALTER TABLE companies ADD COLUMN contact_person TEXT;
