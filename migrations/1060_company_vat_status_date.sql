-- The day from which the company's VAT status holds; before it the company had the other
-- status. Empty for a company whose status never changed: it holds for every day.
ALTER TABLE companies ADD COLUMN vat_payer_since TEXT;

-- A change of that day leaves the company's months stale, as a change of the status does.
DROP TRIGGER IF EXISTS companies_gl_source_update;
CREATE TRIGGER companies_gl_source_update
AFTER UPDATE OF id, cash_vat, cash_vat_start, cash_vat_end, vat_payer, vat_payer_since ON companies
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT NEW.id AS company_id, '*' AS month
    UNION ALL SELECT OLD.id AS company_id, '*' AS month
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;
