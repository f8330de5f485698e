-- UNCL 4461 payment-means code; 30 is a credit transfer.
ALTER TABLE invoices ADD COLUMN payment_means_code TEXT NOT NULL DEFAULT '30';
