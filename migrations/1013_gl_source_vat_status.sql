-- The generator reads the company's VAT status too (a company outside VAT posts its
-- purchases' VAT to the cost and states none on its sales): a change of it leaves every month
-- of the company stale, as a change of its cash-VAT settings does. A month generated before
-- this step may have been generated under an earlier status: each is made again once.
DROP TRIGGER IF EXISTS companies_gl_source_update;
CREATE TRIGGER companies_gl_source_update
AFTER UPDATE OF id, cash_vat, cash_vat_start, cash_vat_end, vat_payer ON companies
BEGIN
  INSERT INTO gl_source_months (company_id, month, changed_at)
  SELECT company_id, COALESCE(month, '*'), COALESCE((SELECT tick FROM gl_source_changes WHERE id = 1), 0) FROM (
    SELECT NEW.id AS company_id, '*' AS month
    UNION ALL SELECT OLD.id AS company_id, '*' AS month
  ) WHERE company_id IS NOT NULL
  ON CONFLICT DO UPDATE SET changed_at = excluded.changed_at
    WHERE excluded.changed_at > changed_at;
END;

UPDATE gl_source_changes SET changes = changes + 1;
