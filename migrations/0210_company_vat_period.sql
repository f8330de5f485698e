-- How often the company files its VAT return: monthly, or quarterly when the law allows
-- it. The cash-VAT ceiling's deadlines follow the return's period.
ALTER TABLE companies ADD COLUMN vat_period TEXT NOT NULL DEFAULT 'monthly'
  CHECK (vat_period IN ('monthly', 'quarterly'));
