-- Provisions for risks and charges (accounts 151x).
CREATE TABLE IF NOT EXISTS provisions (
    id TEXT PRIMARY KEY NOT NULL,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    account_15x TEXT NOT NULL,
    description TEXT NOT NULL,
    amount TEXT NOT NULL,
    probability TEXT,
    expected_settlement TEXT,
    deductible INTEGER NOT NULL DEFAULT 0,
    status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'reversed')),
    created_period TEXT NOT NULL,
    reversed_period TEXT,
    notes TEXT,
    created_at INTEGER NOT NULL DEFAULT (unixepoch()),
    updated_at INTEGER NOT NULL DEFAULT (unixepoch())
);

CREATE INDEX IF NOT EXISTS idx_provisions_company ON provisions(company_id);

INSERT INTO chart_of_accounts (id, company_id, account_code, account_name, account_class)
SELECT lower(hex(randomblob(16))), c.id, a.code, a.name, a.class
FROM companies c
CROSS JOIN (
    SELECT '1511' AS code, 'Provizioane pentru litigii' AS name, 1 AS class
    UNION ALL SELECT '1512', 'Provizioane pentru garanții acordate clienților', 1
    UNION ALL SELECT '1513', 'Provizioane pentru dezafectare imobilizări', 1
    UNION ALL SELECT '1514', 'Provizioane pentru restructurare', 1
    UNION ALL SELECT '1515', 'Provizioane pentru pensii și obligații similare', 1
    UNION ALL SELECT '1518', 'Alte provizioane', 1
    UNION ALL SELECT '6812', 'Cheltuieli de exploatare privind provizioanele', 6
    UNION ALL SELECT '7812', 'Venituri din provizioane', 7
) a
WHERE NOT EXISTS (
    SELECT 1 FROM chart_of_accounts x
    WHERE x.company_id = c.id AND x.account_code = a.code
);
