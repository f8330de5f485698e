-- Accounts posted by the period, income-tax and annual closings, added to every
-- existing company that lacks the code.
INSERT INTO chart_of_accounts (id, company_id, account_code, account_name, account_class)
SELECT lower(hex(randomblob(16))), c.id, a.code, a.name, a.class
FROM companies c
CROSS JOIN (
    SELECT '117' AS code, 'Rezultatul reportat' AS name, 1 AS class
    UNION ALL SELECT '4411', 'Impozitul pe profit', 4
    UNION ALL SELECT '4418', 'Impozitul pe venit', 4
    UNION ALL SELECT '691', 'Cheltuieli cu impozitul pe profit', 6
    UNION ALL SELECT '698', 'Cheltuieli cu impozitul pe venit și cu alte impozite', 6
) a
WHERE NOT EXISTS (
    SELECT 1 FROM chart_of_accounts x
    WHERE x.company_id = c.id AND x.account_code = a.code
);
