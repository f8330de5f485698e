-- Contribution and salary-tax accounts of the payroll note, for every existing
-- company that lacks the code.
INSERT INTO chart_of_accounts (id, company_id, account_code, account_name, account_class)
SELECT lower(hex(randomblob(16))), c.id, a.code, a.name, a.class
FROM companies c
CROSS JOIN (
    SELECT '4315' AS code, 'Contribuția de asigurări sociale (CAS)' AS name, 4 AS class
    UNION ALL SELECT '4316', 'Contribuția de asigurări sociale de sănătate (CASS)', 4
    UNION ALL SELECT '436', 'Contribuția asiguratorie pentru muncă (CAM)', 4
    UNION ALL SELECT '444', 'Impozitul pe venituri de natura salariilor', 4
    UNION ALL SELECT '646', 'Cheltuieli privind contribuția asiguratorie pentru muncă', 6
) a
WHERE NOT EXISTS (
    SELECT 1 FROM chart_of_accounts x
    WHERE x.company_id = c.id AND x.account_code = a.code
);
