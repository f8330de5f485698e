-- Chooses the revenue account of the posting: product 701, service 704, goods 707, reduction 709.
ALTER TABLE invoice_line_items ADD COLUMN revenue_kind TEXT NOT NULL DEFAULT 'goods';

-- Reduction lines post to 709. Only charts that already exist get it: the standard list
-- fills a chart only while it is empty, and a lone account would stop that.
INSERT OR IGNORE INTO chart_of_accounts (id, company_id, account_code, account_name, account_class, active)
SELECT c.id || '-acc-709', c.id, '709', 'Reduceri comerciale acordate', 7, 1
FROM companies AS c
WHERE EXISTS (SELECT 1 FROM chart_of_accounts AS a WHERE a.company_id = c.id)
  AND NOT EXISTS (SELECT 1 FROM chart_of_accounts AS a WHERE a.company_id = c.id AND a.account_code = '709');
