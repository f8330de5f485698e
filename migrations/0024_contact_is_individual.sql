-- Existing partners count as companies.
ALTER TABLE contacts ADD COLUMN is_individual INTEGER NOT NULL DEFAULT 0;
