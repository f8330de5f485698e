-- Latch set while a quote or order is being turned into an invoice,
-- so two conversions of the same document cannot run at once.
ALTER TABLE quotes ADD COLUMN converting INTEGER NOT NULL DEFAULT 0;
ALTER TABLE orders ADD COLUMN converting INTEGER NOT NULL DEFAULT 0;
