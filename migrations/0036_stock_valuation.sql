-- Valuation settings and the stock cache kept on the product.
ALTER TABLE products ADD COLUMN valuation_method TEXT NOT NULL DEFAULT 'CMP';
ALTER TABLE products ADD COLUMN stock_account TEXT NOT NULL DEFAULT '371';
ALTER TABLE products ADD COLUMN avg_cost TEXT NOT NULL DEFAULT '0.00';
ALTER TABLE products ADD COLUMN stock_value TEXT NOT NULL DEFAULT '0.00';

-- Valued stock ledger, one row per movement IN or OUT. Valuation order is
-- (entry_date, seq, created_at).
CREATE TABLE IF NOT EXISTS stock_ledger (
    id TEXT PRIMARY KEY NOT NULL,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    product_id TEXT NOT NULL REFERENCES products(id) ON DELETE CASCADE,
    entry_date TEXT NOT NULL,
    seq INTEGER NOT NULL DEFAULT 0,
    direction TEXT NOT NULL,
    qty TEXT NOT NULL DEFAULT '0.000000',
    unit_cost TEXT NOT NULL DEFAULT '0.00',
    value TEXT NOT NULL DEFAULT '0.00',
    run_qty TEXT NOT NULL DEFAULT '0.000000',
    run_value TEXT NOT NULL DEFAULT '0.00',
    fifo_remaining TEXT NOT NULL DEFAULT '0.000000',
    doc_type TEXT,
    doc_ref TEXT,
    source_type TEXT,
    source_id TEXT,
    notes TEXT,
    created_at INTEGER NOT NULL DEFAULT (unixepoch())
);

CREATE INDEX IF NOT EXISTS idx_stock_ledger_product
    ON stock_ledger(company_id, product_id, entry_date);
