-- Rate of the payment date, for the exchange difference at settlement; NULL when not given.
ALTER TABLE payments ADD COLUMN exchange_rate REAL;
ALTER TABLE received_invoice_payments ADD COLUMN exchange_rate REAL;
