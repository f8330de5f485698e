-- Series and counter of the goods-received notes, advanced inside the note's transaction.
ALTER TABLE companies ADD COLUMN nir_series TEXT;
ALTER TABLE companies ADD COLUMN last_nir_number INTEGER NOT NULL DEFAULT 0;

-- status: draft | finalized
CREATE TABLE IF NOT EXISTS nir_documents (
    id TEXT PRIMARY KEY NOT NULL,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    gestiune_id TEXT NOT NULL REFERENCES gestiune(id),
    received_invoice_id TEXT REFERENCES received_invoices(id),
    supplier_name TEXT,
    supplier_cui TEXT,
    nir_series TEXT,
    nir_number INTEGER NOT NULL,
    nir_date TEXT NOT NULL,
    retail_mode INTEGER NOT NULL DEFAULT 0,
    status TEXT NOT NULL DEFAULT 'draft',
    comisie_receptie TEXT,
    observatii TEXT,
    created_at INTEGER NOT NULL,
    finalized_at INTEGER,
    UNIQUE (company_id, nir_series, nir_number)
);

CREATE INDEX IF NOT EXISTS idx_nir_documents_company ON nir_documents(company_id, nir_date);
CREATE INDEX IF NOT EXISTS idx_nir_documents_invoice ON nir_documents(received_invoice_id);

-- product_id has no delete action: a product named by a note cannot be deleted.
CREATE TABLE IF NOT EXISTS nir_lines (
    id TEXT PRIMARY KEY NOT NULL,
    nir_id TEXT NOT NULL REFERENCES nir_documents(id) ON DELETE CASCADE,
    product_id TEXT REFERENCES products(id),
    denumire TEXT NOT NULL,
    um TEXT,
    qty TEXT NOT NULL,
    unit_cost TEXT NOT NULL,
    vat_rate TEXT NOT NULL,
    adaos_pct TEXT,
    value_cost TEXT NOT NULL,
    value_adaos TEXT NOT NULL DEFAULT '0.00',
    value_tva_neex TEXT NOT NULL DEFAULT '0.00',
    pret_amanunt TEXT NOT NULL DEFAULT '0.00',
    line_no INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_nir_lines_nir ON nir_lines(nir_id, line_no);
