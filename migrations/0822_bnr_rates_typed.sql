-- A rate the user typed where none could be read from the bank (1), as against one the
-- program read (0): a rate read for the same day replaces a typed one, never the reverse.
ALTER TABLE bnr_rates ADD COLUMN typed INTEGER NOT NULL DEFAULT 0;
