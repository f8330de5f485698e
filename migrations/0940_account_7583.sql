-- The sale of a fixed asset is credited to 7583, outside the turnover; companies made before
-- the chart held it get it too.
INSERT INTO chart_of_accounts (id, company_id, account_code, account_name, account_class, parent_code)
SELECT lower(hex(randomblob(16))), c.id, '7583',
       'Venituri din vânzarea activelor și alte operații de capital', 7, '758'
FROM companies c
WHERE NOT EXISTS (
    SELECT 1 FROM chart_of_accounts x
    WHERE x.company_id = c.id AND x.account_code = '7583'
);
