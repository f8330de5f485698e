-- Lei per unit of a foreign-currency invoice; NULL for RON or when unknown.
ALTER TABLE received_invoices ADD COLUMN exchange_rate REAL;
