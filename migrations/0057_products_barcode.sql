ALTER TABLE products ADD COLUMN barcode TEXT;

-- Lookup by scanned code; not unique, the same barcode may be entered twice.
CREATE INDEX IF NOT EXISTS idx_products_barcode
    ON products(company_id, barcode) WHERE barcode IS NOT NULL;
