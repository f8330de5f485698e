-- Disassembly of a product into reclaimed components valued at fair value.
CREATE TABLE IF NOT EXISTS dezmembrari (
    id TEXT PRIMARY KEY NOT NULL,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    gestiune_id TEXT NOT NULL REFERENCES gestiune(id),
    dismantled_product_id TEXT NOT NULL REFERENCES products(id),
    dismantled_qty TEXT NOT NULL,
    dismantled_carrying_cost TEXT NOT NULL,
    dezmembrare_date TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'DRAFT',
    notes TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_dezmembrari_company_id ON dezmembrari(company_id);
CREATE INDEX IF NOT EXISTS idx_dezmembrari_company_date ON dezmembrari(company_id, dezmembrare_date);
CREATE INDEX IF NOT EXISTS idx_dezmembrari_gestiune ON dezmembrari(gestiune_id);
CREATE INDEX IF NOT EXISTS idx_dezmembrari_product ON dezmembrari(dismantled_product_id);

CREATE TABLE IF NOT EXISTS dezmembrare_lines (
    id TEXT PRIMARY KEY NOT NULL,
    dezmembrare_id TEXT NOT NULL REFERENCES dezmembrari(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    product_id TEXT NOT NULL REFERENCES products(id),
    qty TEXT NOT NULL,
    unit_fair_value TEXT NOT NULL,
    total_fair_value TEXT NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_dezmembrare_lines_parent ON dezmembrare_lines(dezmembrare_id);
CREATE INDEX IF NOT EXISTS idx_dezmembrare_lines_product ON dezmembrare_lines(product_id);
