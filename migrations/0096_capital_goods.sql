-- Register of capital goods and the yearly adjustments of their deducted VAT.
-- The two deduction percentages are REAL by design.
CREATE TABLE IF NOT EXISTS capital_goods (
    id TEXT PRIMARY KEY NOT NULL,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    asset_id TEXT,
    description TEXT NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('movable', 'immovable')),
    acquisition_date TEXT NOT NULL,
    base_value TEXT NOT NULL,
    vat_deducted TEXT NOT NULL,
    adjustment_years INTEGER NOT NULL CHECK (adjustment_years IN (5, 20)),
    initial_deduction_pct REAL NOT NULL DEFAULT 100,
    status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'disposed')),
    disposed_date TEXT,
    notes TEXT,
    created_at INTEGER NOT NULL DEFAULT (unixepoch()),
    updated_at INTEGER NOT NULL DEFAULT (unixepoch())
);

CREATE INDEX IF NOT EXISTS idx_capital_goods_company ON capital_goods(company_id);

CREATE TABLE IF NOT EXISTS capital_good_adjustments (
    id TEXT PRIMARY KEY NOT NULL,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    capital_good_id TEXT NOT NULL REFERENCES capital_goods(id) ON DELETE CASCADE,
    year INTEGER NOT NULL,
    new_deduction_pct REAL NOT NULL,
    adjustment_amount TEXT NOT NULL,
    period TEXT NOT NULL,
    posted INTEGER NOT NULL DEFAULT 0,
    notes TEXT,
    created_at INTEGER NOT NULL DEFAULT (unixepoch()),
    UNIQUE (company_id, capital_good_id, year)
);

CREATE INDEX IF NOT EXISTS idx_cg_adj_company ON capital_good_adjustments(company_id, capital_good_id);

INSERT INTO chart_of_accounts (id, company_id, account_code, account_name, account_class)
SELECT lower(hex(randomblob(16))), c.id, '635', 'Cheltuieli cu alte impozite, taxe și vărsăminte asimilate', 6
FROM companies c
WHERE NOT EXISTS (
    SELECT 1 FROM chart_of_accounts x
    WHERE x.company_id = c.id AND x.account_code = '635'
);
