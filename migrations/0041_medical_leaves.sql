CREATE TABLE IF NOT EXISTS medical_leaves (
    id TEXT PRIMARY KEY NOT NULL,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    employee_id TEXT NOT NULL REFERENCES employees(id) ON DELETE CASCADE,
    period_ym TEXT NOT NULL,
    serie TEXT NOT NULL DEFAULT '',
    numar TEXT NOT NULL DEFAULT '',
    cod_indemnizatie TEXT NOT NULL DEFAULT '01',
    data_acordare TEXT NOT NULL DEFAULT '',
    data_inceput TEXT NOT NULL DEFAULT '',
    data_sfarsit TEXT NOT NULL DEFAULT '',
    zile_angajator INTEGER NOT NULL DEFAULT 0,
    zile_fnuass INTEGER NOT NULL DEFAULT 0,
    baza_calcul TEXT NOT NULL DEFAULT '0.00',
    zile_baza INTEGER NOT NULL DEFAULT 0,
    suma_angajator TEXT NOT NULL DEFAULT '0.00',
    suma_fnuass TEXT NOT NULL DEFAULT '0.00',
    procent INTEGER NOT NULL DEFAULT 75,
    created_at INTEGER NOT NULL DEFAULT (unixepoch())
);

CREATE INDEX IF NOT EXISTS idx_medical_leaves_period ON medical_leaves(company_id, period_ym);
