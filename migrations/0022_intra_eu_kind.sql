-- 'goods' or 'services': where the VAT returns place an intra-EU acquisition.
ALTER TABLE received_invoices ADD COLUMN intra_eu_kind TEXT NOT NULL DEFAULT 'goods';
