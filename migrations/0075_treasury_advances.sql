-- Treasury advances to employees and the expense reports that settle them.
-- employee_id carries no foreign key: these rows outlive the employee.
CREATE TABLE IF NOT EXISTS treasury_advances (
    id TEXT NOT NULL PRIMARY KEY,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    employee_id TEXT,
    amount TEXT NOT NULL,
    currency TEXT NOT NULL DEFAULT 'RON',
    granted_date TEXT NOT NULL,
    method TEXT NOT NULL DEFAULT 'cash' CHECK (method IN ('cash', 'bank')),
    status TEXT NOT NULL DEFAULT 'granted' CHECK (status IN ('granted', 'settled', 'returned')),
    notes TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);

-- No delete action on advance_id: an advance named by a report cannot be deleted.
CREATE TABLE IF NOT EXISTS expense_reports (
    id TEXT NOT NULL PRIMARY KEY,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    advance_id TEXT REFERENCES treasury_advances(id),
    employee_id TEXT,
    delegation_from TEXT,
    delegation_to TEXT,
    destination TEXT,
    days INTEGER,
    diurna_acordata TEXT,
    diurna_neimpozabila TEXT,
    diurna_impozabila TEXT,
    salariu_baza TEXT,
    report_date TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'draft' CHECK (status IN ('draft', 'approved')),
    notes TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS expense_lines (
    id TEXT NOT NULL PRIMARY KEY,
    report_id TEXT NOT NULL REFERENCES expense_reports(id) ON DELETE CASCADE,
    category TEXT NOT NULL CHECK (category IN ('diurna', 'transport', 'cazare', 'combustibil', 'alte')),
    description TEXT,
    amount TEXT NOT NULL,
    vat_amount TEXT,
    account_code TEXT NOT NULL
);

-- Accounts the advance and expense notes post to, for companies that lack them.
INSERT INTO chart_of_accounts (id, company_id, account_code, account_name, account_class)
SELECT lower(hex(randomblob(16))), c.id, a.code, a.name, a.class
FROM companies c
CROSS JOIN (
    SELECT '542' AS code, 'Avansuri de trezorerie' AS name, 5 AS class
    UNION ALL SELECT '6022', 'Cheltuieli privind combustibilii', 6
    UNION ALL SELECT '425', 'Avansuri acordate personalului', 4
) a
WHERE NOT EXISTS (
    SELECT 1 FROM chart_of_accounts x
    WHERE x.company_id = c.id AND x.account_code = a.code
);
