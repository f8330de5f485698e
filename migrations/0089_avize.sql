-- Delivery notes (avize de însoțire a mărfii) and their goods lines.
CREATE TABLE IF NOT EXISTS avize (
    id TEXT NOT NULL PRIMARY KEY,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    contact_id TEXT NOT NULL REFERENCES contacts(id),
    series TEXT NOT NULL,
    number INTEGER NOT NULL,
    full_number TEXT NOT NULL,
    aviz_date TEXT NOT NULL,
    transport_means TEXT,
    driver_name TEXT,
    vehicle_plate TEXT,
    destination TEXT,
    status TEXT NOT NULL DEFAULT 'DRAFT',
    invoice_id TEXT REFERENCES invoices(id),
    gestiune_id TEXT REFERENCES gestiune(id),
    currency TEXT NOT NULL DEFAULT 'RON',
    exchange_rate REAL,
    subtotal_amount TEXT NOT NULL DEFAULT '0.00',
    vat_amount TEXT NOT NULL DEFAULT '0.00',
    total_amount TEXT NOT NULL DEFAULT '0.00',
    notes TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);

CREATE UNIQUE INDEX IF NOT EXISTS avize_company_series_number ON avize(company_id, series, number);
CREATE INDEX IF NOT EXISTS idx_avize_company_id ON avize(company_id);
CREATE INDEX IF NOT EXISTS idx_avize_contact_id ON avize(contact_id);
CREATE INDEX IF NOT EXISTS idx_avize_status ON avize(company_id, status);
CREATE INDEX IF NOT EXISTS idx_avize_invoice_id ON avize(invoice_id);

-- vat_category: S standard, R reduced, Z zero rate, E exempt (not enforced).
CREATE TABLE IF NOT EXISTS aviz_lines (
    id TEXT NOT NULL PRIMARY KEY,
    aviz_id TEXT NOT NULL REFERENCES avize(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    product_id TEXT REFERENCES products(id),
    name TEXT NOT NULL,
    description TEXT,
    quantity TEXT NOT NULL,
    unit TEXT NOT NULL DEFAULT 'buc',
    unit_price TEXT NOT NULL,
    vat_rate TEXT NOT NULL,
    vat_category TEXT NOT NULL DEFAULT 'S',
    subtotal_amount TEXT NOT NULL,
    vat_amount TEXT NOT NULL,
    total_amount TEXT NOT NULL,
    revenue_kind TEXT NOT NULL DEFAULT 'goods'
);

CREATE INDEX IF NOT EXISTS idx_aviz_lines_aviz_id ON aviz_lines(aviz_id);

-- Ties the stock issue of a note to the note.
ALTER TABLE stock_ledger ADD COLUMN aviz_id TEXT REFERENCES avize(id);

CREATE INDEX IF NOT EXISTS idx_stock_ledger_aviz_id ON stock_ledger(aviz_id);
