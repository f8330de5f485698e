INSERT INTO chart_of_accounts (id, company_id, account_code, account_name, account_class)
SELECT lower(hex(randomblob(16))), c.id, '4373',
       'Contribuția pentru concedii și indemnizații', 4
FROM companies c
WHERE NOT EXISTS (
    SELECT 1 FROM chart_of_accounts x
    WHERE x.company_id = c.id AND x.account_code = '4373'
);
