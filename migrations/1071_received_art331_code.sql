-- The goods or services category (art. 331) of a domestic reverse-charge purchase, given by
-- the accountant: an e-invoice carries none, and the informative statement declares it.
ALTER TABLE received_invoice_vat_lines ADD COLUMN art331_code TEXT;
