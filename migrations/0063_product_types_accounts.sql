-- Per-company overrides of the default accounts of a product type; no rows are
-- seeded, a company without rows uses the built-in defaults.
CREATE TABLE IF NOT EXISTS account_mapping (
    id TEXT PRIMARY KEY NOT NULL,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    product_type TEXT NOT NULL,
    stock_account TEXT,
    expense_account TEXT,
    income_account TEXT,
    uses_stock INTEGER NOT NULL DEFAULT 1,
    retail_capable INTEGER NOT NULL DEFAULT 0,
    updated_at INTEGER NOT NULL,
    UNIQUE (company_id, product_type)
);

CREATE INDEX IF NOT EXISTS idx_account_mapping_company ON account_mapping(company_id);

CREATE TABLE IF NOT EXISTS product_groups (
    id TEXT PRIMARY KEY NOT NULL,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    created_at INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_product_groups_company ON product_groups(company_id);

-- marfa | produs_finit | materie_prima | material_consumabil | serviciu.
-- product_group_id has no foreign key: a product may outlive its group.
ALTER TABLE products ADD COLUMN product_type TEXT NOT NULL DEFAULT 'marfa';
ALTER TABLE products ADD COLUMN product_group_id TEXT;

UPDATE products SET product_type = 'serviciu' WHERE is_service = 1;
