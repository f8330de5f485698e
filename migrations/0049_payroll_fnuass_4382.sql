-- 4373 repeats the previous migration; the guard makes it a no-op where that ran.
INSERT INTO chart_of_accounts (id, company_id, account_code, account_name, account_class)
SELECT lower(hex(randomblob(16))), c.id, a.code, a.name, a.class
FROM companies c
CROSS JOIN (
    SELECT '4373' AS code, 'Contribuția pentru concedii și indemnizații' AS name, 4 AS class
    UNION ALL SELECT '4382', 'Alte creanțe privind asigurările sociale', 4
) a
WHERE NOT EXISTS (
    SELECT 1 FROM chart_of_accounts x
    WHERE x.company_id = c.id AND x.account_code = a.code
);
