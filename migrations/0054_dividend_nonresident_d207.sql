ALTER TABLE dividends ADD COLUMN beneficiary_country TEXT;
ALTER TABLE dividends ADD COLUMN beneficiary_foreign_tax_id TEXT;
