-- Monthly salary additions and net deductions per employee.
CREATE TABLE IF NOT EXISTS payroll_sporuri (
    id TEXT PRIMARY KEY NOT NULL,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    employee_id TEXT NOT NULL REFERENCES employees(id) ON DELETE CASCADE,
    period TEXT NOT NULL,
    amount TEXT NOT NULL,
    kind TEXT NOT NULL DEFAULT 'alte',
    description TEXT NOT NULL DEFAULT '',
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    UNIQUE (company_id, employee_id, period, kind)
);

CREATE INDEX IF NOT EXISTS idx_payroll_sporuri_company_period ON payroll_sporuri(company_id, period);
CREATE INDEX IF NOT EXISTS idx_payroll_sporuri_employee ON payroll_sporuri(employee_id);

-- Several deductions of the same kind in a month are allowed: no unique key.
CREATE TABLE IF NOT EXISTS payroll_retineri (
    id TEXT PRIMARY KEY NOT NULL,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    employee_id TEXT NOT NULL REFERENCES employees(id) ON DELETE CASCADE,
    period TEXT NOT NULL,
    amount TEXT NOT NULL,
    kind TEXT NOT NULL DEFAULT 'alte',
    creditor TEXT NOT NULL DEFAULT '',
    account TEXT NOT NULL DEFAULT '427',
    priority INTEGER NOT NULL DEFAULT 2,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_payroll_retineri_company_period ON payroll_retineri(company_id, period);
CREATE INDEX IF NOT EXISTS idx_payroll_retineri_employee ON payroll_retineri(employee_id);

-- Accounts credited with withheld amounts.
INSERT OR IGNORE INTO chart_of_accounts (id, company_id, account_code, account_name, parent_code, created_at, updated_at)
SELECT lower(hex(randomblob(16))), c.id, '427', 'Rețineri din remunerații datorate terților', '42', unixepoch(), unixepoch()
FROM companies c
WHERE c.id NOT IN (SELECT x.company_id FROM chart_of_accounts x WHERE x.account_code = '427');

INSERT OR IGNORE INTO chart_of_accounts (id, company_id, account_code, account_name, parent_code, created_at, updated_at)
SELECT lower(hex(randomblob(16))), c.id, '462', 'Creditori diverși', '46', unixepoch(), unixepoch()
FROM companies c
WHERE c.id NOT IN (SELECT x.company_id FROM chart_of_accounts x WHERE x.account_code = '462');
