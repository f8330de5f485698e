-- Bills of materials and production orders.
CREATE TABLE IF NOT EXISTS bom (
    id TEXT NOT NULL PRIMARY KEY,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    product_id TEXT NOT NULL REFERENCES products(id),
    name TEXT NOT NULL,
    output_qty TEXT NOT NULL DEFAULT '1',
    active INTEGER NOT NULL DEFAULT 1,
    created_at INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_bom_company ON bom(company_id);

CREATE TABLE IF NOT EXISTS bom_lines (
    id TEXT NOT NULL PRIMARY KEY,
    bom_id TEXT NOT NULL REFERENCES bom(id) ON DELETE CASCADE,
    component_product_id TEXT NOT NULL REFERENCES products(id),
    qty TEXT NOT NULL,
    um TEXT,
    line_no INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_bom_lines_bom ON bom_lines(bom_id);

-- product_id is a plain copy so an order outlives the deletion of its product.
CREATE TABLE IF NOT EXISTS productie_orders (
    id TEXT NOT NULL PRIMARY KEY,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    bom_id TEXT NOT NULL REFERENCES bom(id),
    product_id TEXT NOT NULL,
    gestiune_id TEXT NOT NULL REFERENCES gestiune(id),
    qty_produced TEXT NOT NULL,
    production_date TEXT NOT NULL,
    total_material_cost TEXT NOT NULL,
    unit_cost TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'finalized',
    notes TEXT,
    created_at INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_productie_orders_company_date ON productie_orders(company_id, production_date);
