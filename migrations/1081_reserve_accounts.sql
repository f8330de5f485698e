-- The reserves the year's profit is distributed to; companies made before the chart held
-- them get them too.
INSERT INTO chart_of_accounts (id, company_id, account_code, account_name, account_class, parent_code)
SELECT lower(hex(randomblob(16))), c.id, r.code, r.name, 1, '106'
FROM companies c
CROSS JOIN (
    SELECT '1061' AS code, 'Rezerve legale' AS name
    UNION ALL SELECT '1063', 'Rezerve statutare sau contractuale'
    UNION ALL SELECT '1068', 'Alte rezerve'
) r
WHERE NOT EXISTS (
    SELECT 1 FROM chart_of_accounts x
    WHERE x.company_id = c.id AND x.account_code = r.code
);
