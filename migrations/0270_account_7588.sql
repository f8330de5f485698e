-- Disassembly income and imputable shortages are credited to 7588; companies made before the
-- chart held it get it too.
INSERT INTO chart_of_accounts (id, company_id, account_code, account_name, account_class, parent_code)
SELECT lower(hex(randomblob(16))), c.id, '7588', 'Alte venituri din exploatare', 7, '758'
FROM companies c
WHERE NOT EXISTS (
    SELECT 1 FROM chart_of_accounts x
    WHERE x.company_id = c.id AND x.account_code = '7588'
);
