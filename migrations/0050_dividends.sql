-- No foreign key on company_id: the register is kept even if the company row goes.
CREATE TABLE IF NOT EXISTS dividends (
    id TEXT PRIMARY KEY,
    company_id TEXT NOT NULL,
    distribution_date TEXT NOT NULL,
    payment_date TEXT,
    gross_amount TEXT NOT NULL,
    tax_rate INTEGER NOT NULL,
    tax_amount TEXT NOT NULL,
    net_amount TEXT NOT NULL,
    interim_2025 INTEGER NOT NULL DEFAULT 0,
    shareholder TEXT,
    note TEXT,
    created_at INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_dividends_company_period ON dividends(company_id, distribution_date);
