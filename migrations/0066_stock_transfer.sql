-- Completed moves of stock between two warehouses of a company.
-- Rows are written once; the company's deletion removes them.
CREATE TABLE IF NOT EXISTS stock_transfers (
    id TEXT NOT NULL PRIMARY KEY,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    product_id TEXT NOT NULL REFERENCES products(id),
    from_gestiune_id TEXT NOT NULL REFERENCES gestiune(id),
    to_gestiune_id TEXT NOT NULL REFERENCES gestiune(id),
    transfer_date TEXT NOT NULL,
    qty TEXT NOT NULL,
    unit_cost TEXT NOT NULL,
    value TEXT NOT NULL,
    transfer_ref TEXT,
    notes TEXT,
    created_at INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_stock_transfers_company_date ON stock_transfers(company_id, transfer_date);
