-- Per-company overrides of the payroll accounts and per-diem amounts.
-- A NULL column falls back to the default kept in code.
CREATE TABLE IF NOT EXISTS payroll_config (
    id TEXT NOT NULL PRIMARY KEY,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    cont_cheltuieli_salarii TEXT,
    cont_salarii_datorate TEXT,
    cont_cas TEXT,
    cont_cass TEXT,
    cont_impozit TEXT,
    cont_cheltuieli_cam TEXT,
    cont_cam TEXT,
    cont_concedii TEXT,
    cont_cheltuieli_concedii TEXT,
    cont_net_casa TEXT,
    cont_net_banca TEXT,
    diurna_interna TEXT,
    diurna_plafon_neimpozabil TEXT,
    diurna_cazare TEXT,
    updated_at INTEGER NOT NULL,
    UNIQUE (company_id)
);
