ALTER TABLE dividends ADD COLUMN beneficiary_cnp TEXT;
-- 1 resident (D205), 0 non-resident (D207).
ALTER TABLE dividends ADD COLUMN beneficiary_resident INTEGER NOT NULL DEFAULT 1;
