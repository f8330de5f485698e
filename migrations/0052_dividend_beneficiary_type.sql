-- 'PF' natural person, 'PJ' legal person.
ALTER TABLE dividends ADD COLUMN beneficiary_type TEXT NOT NULL DEFAULT 'PF';
