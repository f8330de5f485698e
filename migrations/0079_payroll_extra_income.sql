-- Income assimilated to salary (taxable per-diem excess of approved
-- expense reports), taken in by the payroll run of its month.
CREATE TABLE IF NOT EXISTS payroll_extra_income (
    id TEXT PRIMARY KEY NOT NULL,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    employee_id TEXT NOT NULL REFERENCES employees(id) ON DELETE CASCADE,
    period TEXT NOT NULL,
    kind TEXT NOT NULL DEFAULT 'venit_asimilat',
    source TEXT NOT NULL DEFAULT 'diurna_decont',
    source_ref TEXT NOT NULL,
    amount TEXT NOT NULL,
    flag_cas INTEGER NOT NULL DEFAULT 1,
    flag_cass INTEGER NOT NULL DEFAULT 1,
    flag_impozit INTEGER NOT NULL DEFAULT 1,
    flag_cam INTEGER NOT NULL DEFAULT 1,
    period_lock_status TEXT NOT NULL DEFAULT 'open',
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    UNIQUE (company_id, source_ref, employee_id, period)
);

CREATE INDEX IF NOT EXISTS idx_payroll_extra_income_company_period ON payroll_extra_income(company_id, period);
CREATE INDEX IF NOT EXISTS idx_payroll_extra_income_employee ON payroll_extra_income(employee_id);

INSERT OR IGNORE INTO chart_of_accounts (id, company_id, account_code, account_name, parent_code, created_at, updated_at)
SELECT lower(hex(randomblob(16))), c.id, '4282', 'Alte creanțe în legătură cu personalul', '428', unixepoch(), unixepoch()
FROM companies c
WHERE c.id NOT IN (SELECT x.company_id FROM chart_of_accounts x WHERE x.account_code = '4282');
