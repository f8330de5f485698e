-- Cheques (CEC) and promissory notes (BO), received or issued.
-- A cheque is payable at sight; a promissory note always has a due date.
CREATE TABLE IF NOT EXISTS payment_instruments (
    id TEXT NOT NULL PRIMARY KEY,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('CEC', 'BO')),
    direction TEXT NOT NULL CHECK (direction IN ('received', 'issued')),
    partner_id TEXT,
    partner_cui TEXT,
    number TEXT,
    amount TEXT NOT NULL,
    currency TEXT NOT NULL DEFAULT 'RON',
    issue_date TEXT NOT NULL,
    scadenta TEXT,
    status TEXT NOT NULL DEFAULT 'registered'
        CHECK (status IN ('registered', 'deposited', 'discounted', 'collected', 'paid', 'dishonored')),
    discount_amount TEXT,
    commission_amount TEXT,
    notes TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    CHECK ((kind = 'CEC' AND scadenta IS NULL) OR (kind = 'BO' AND scadenta IS NOT NULL))
);

CREATE INDEX IF NOT EXISTS idx_pi_company ON payment_instruments(company_id);
CREATE INDEX IF NOT EXISTS idx_pi_partner_cui ON payment_instruments(company_id, partner_cui);
CREATE INDEX IF NOT EXISTS idx_pi_status ON payment_instruments(company_id, status);

-- Accounts the instrument notes post to, for companies that lack them.
INSERT INTO chart_of_accounts (id, company_id, account_code, account_name, account_class)
SELECT lower(hex(randomblob(16))), c.id, a.code, a.name, a.class
FROM companies c
CROSS JOIN (
    SELECT '5112' AS code, 'Cecuri de încasat' AS name, 5 AS class
    UNION ALL SELECT '5113', 'Efecte de încasat', 5
    UNION ALL SELECT '5114', 'Efecte remise spre scontare', 5
    UNION ALL SELECT '413', 'Efecte de primit de la clienți', 4
    UNION ALL SELECT '403', 'Efecte de plătit', 4
    UNION ALL SELECT '405', 'Efecte de plătit pentru imobilizări', 4
    UNION ALL SELECT '667', 'Cheltuieli privind sconturile acordate', 6
) a
WHERE NOT EXISTS (
    SELECT 1 FROM chart_of_accounts x
    WHERE x.company_id = c.id AND x.account_code = a.code
);
