-- Prepaid expenses (471) and deferred income (472) spread over months.
CREATE TABLE IF NOT EXISTS accruals (
    id TEXT PRIMARY KEY NOT NULL,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('prepaid', 'deferred')),
    description TEXT NOT NULL,
    counter_acct TEXT NOT NULL,
    total_amount TEXT NOT NULL,
    start_period TEXT NOT NULL,
    months INTEGER NOT NULL CHECK (months > 0),
    notes TEXT,
    created_at INTEGER NOT NULL DEFAULT (unixepoch()),
    updated_at INTEGER NOT NULL DEFAULT (unixepoch())
);

CREATE INDEX IF NOT EXISTS idx_accruals_company ON accruals(company_id);

INSERT INTO chart_of_accounts (id, company_id, account_code, account_name, account_class)
SELECT lower(hex(randomblob(16))), c.id, a.code, a.name, a.class
FROM companies c
CROSS JOIN (
    SELECT '471' AS code, 'Cheltuieli înregistrate în avans' AS name, 4 AS class
    UNION ALL SELECT '472', 'Venituri înregistrate în avans', 4
) a
WHERE NOT EXISTS (
    SELECT 1 FROM chart_of_accounts x
    WHERE x.company_id = c.id AND x.account_code = a.code
);
