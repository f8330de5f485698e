CREATE TABLE IF NOT EXISTS stock_movements (
    id TEXT NOT NULL PRIMARY KEY,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    movement_ref TEXT NOT NULL,
    movement_date TEXT NOT NULL,
    posting_date TEXT NOT NULL,
    movement_type TEXT NOT NULL DEFAULT '10',
    direction TEXT NOT NULL DEFAULT 'IN',
    document_type TEXT,
    document_number TEXT,
    source_type TEXT,
    source_id TEXT,
    notes TEXT,
    created_at INTEGER NOT NULL DEFAULT (unixepoch()),
    updated_at INTEGER NOT NULL DEFAULT (unixepoch()),
    UNIQUE (company_id, movement_ref)
);
CREATE INDEX IF NOT EXISTS idx_stock_movements_company_date ON stock_movements(company_id, movement_date);

-- Deleting a product clears product_id and keeps the copied code for the audit file.
CREATE TABLE IF NOT EXISTS stock_movement_lines (
    id TEXT NOT NULL PRIMARY KEY,
    movement_id TEXT NOT NULL REFERENCES stock_movements(id) ON DELETE CASCADE,
    line_number INTEGER NOT NULL DEFAULT 1,
    product_id TEXT REFERENCES products(id) ON DELETE SET NULL,
    product_code TEXT NOT NULL,
    account_id TEXT NOT NULL DEFAULT '371',
    customer_id TEXT NOT NULL DEFAULT '0',
    supplier_id TEXT NOT NULL DEFAULT '0',
    quantity TEXT NOT NULL DEFAULT '1',
    unit_of_measure TEXT NOT NULL DEFAULT 'H87',
    uom_conv_factor TEXT NOT NULL DEFAULT '1',
    book_value TEXT NOT NULL DEFAULT '0.00',
    movement_subtype TEXT NOT NULL DEFAULT '10',
    comments TEXT
);
CREATE INDEX IF NOT EXISTS idx_stock_movement_lines_movement ON stock_movement_lines(movement_id);
