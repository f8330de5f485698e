-- The account a received invoice's line is booked on, chosen by the accountant (rent,
-- services, utilities are no goods sold); NULL books it on the default of its kind.
ALTER TABLE received_invoice_vat_lines ADD COLUMN account_code TEXT;
