-- The whole VAT of a capital good's purchase, the base of its yearly adjustment. A stored
-- good kept the VAT it deducted at its initial share: its purchase VAT is that amount over
-- the share (a good deducted at 0 % kept the purchase's VAT itself).
ALTER TABLE capital_goods ADD COLUMN purchase_vat TEXT NOT NULL DEFAULT '0.00';

UPDATE capital_goods
SET purchase_vat = CASE
    WHEN initial_deduction_pct > 0
        THEN printf('%.2f', CAST(vat_deducted AS REAL) * 100.0 / initial_deduction_pct)
    ELSE vat_deducted
END;
