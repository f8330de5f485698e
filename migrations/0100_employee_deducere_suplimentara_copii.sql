-- Kept apart from personal_deduction so the income ceiling of the basic
-- deduction does not cancel it.
ALTER TABLE employees ADD COLUMN deducere_suplimentara_copii TEXT NOT NULL DEFAULT '0';
