-- 19% and 5% were repealed from 01.08.2025; they stay listed, inactive, for corrections of
-- older invoices.
UPDATE vat_rates SET active = 0, label = 'Standard 19% (abrogat 01.08.2025)' WHERE id = 'vat-19';
UPDATE vat_rates SET active = 0, label = 'Redus 5% (abrogat 01.08.2025)' WHERE id = 'vat-5';
UPDATE vat_rates SET sort_order = 0, label = 'Standard 21%' WHERE id = 'vat-21';
UPDATE vat_rates SET sort_order = 1, label = 'Redus 11%' WHERE id = 'vat-11';
UPDATE vat_rates SET sort_order = 2, label = 'Redus 9% (locuințe, până la 31.07.2026)' WHERE id = 'vat-9';
UPDATE vat_rates SET sort_order = 3, label = 'Cotă zero 0%' WHERE id = 'vat-0';
