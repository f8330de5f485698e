-- Dividends exempt under art. 43 (4) of the Fiscal Code: rate and tax 0.
ALTER TABLE dividends ADD COLUMN exempt_art43_4 INTEGER NOT NULL DEFAULT 0;
