-- The per-diem rate used and the per-month split, fixed when a report is created.
ALTER TABLE expense_reports ADD COLUMN diurna_interna TEXT;
ALTER TABLE expense_reports ADD COLUMN diurna_breakdown_json TEXT;
