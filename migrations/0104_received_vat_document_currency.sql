-- The VAT of a received invoice in its own currency, beside vat_amount (the tax total in
-- RON for a foreign-currency invoice), so no reader has to convert one into the other.
ALTER TABLE received_invoices ADD COLUMN vat_amount_document TEXT;
