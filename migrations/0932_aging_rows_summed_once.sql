-- The ageing row of an invoice as its triggers write it, with its sums worked out once.
-- The rows below name each sum twice (in the day it is settled from, and as itself): read
-- as one query, every payment of the invoice was summed once for each. Its invoices are
-- distinct already, so DISTINCT changes no row; it keeps the rows below a query of their
-- own, whose sums are each evaluated once per invoice, while the invoice asked for is
-- still looked up by its key.
DROP VIEW aging_receivable_rows;
CREATE VIEW aging_receivable_rows AS
SELECT company_id,
       CASE WHEN typeof(issue_date) = 'text' AND total_bani >= 0 AND total_bani - paid_bani <= 1
            THEN max(issue_date, COALESCE(last_paid, '')) ELSE '~' END AS settled_from,
       invoice_id, total_amount, contact_id, due_date, storno_of_invoice_id, currency,
       exchange_rate, full_number, issue_date, number, status, paid_bani, last_paid
FROM (
  SELECT DISTINCT i.company_id, i.id AS invoice_id, i.total_amount, i.contact_id, i.due_date,
         i.storno_of_invoice_id, i.currency, i.exchange_rate, i.full_number, i.issue_date,
         i.number, i.status,
         (SELECT CASE WHEN b IS NOT NULL AND v = printf('%s%d.%02d',
                   CASE WHEN b < 0 THEN '-' ELSE '' END, abs(b) / 100, abs(b) % 100) THEN b END
            FROM (SELECT v, CASE WHEN typeof(v) = 'text' AND abs(CAST(v AS REAL)) < 1e12
                                 THEN CAST(round(CAST(v AS REAL) * 100) AS INTEGER) END AS b
                    FROM (SELECT i.total_amount AS v))) AS total_bani,
         (SELECT CASE WHEN count(*) = count(bani) THEN COALESCE(sum(bani), 0) END
            FROM (SELECT CASE WHEN b IS NOT NULL AND v = printf('%s%d.%02d',
                           CASE WHEN b < 0 THEN '-' ELSE '' END, abs(b) / 100, abs(b) % 100)
                         THEN b END AS bani
                    FROM (SELECT v, CASE WHEN typeof(v) = 'text' AND abs(CAST(v AS REAL)) < 1e12
                                         THEN CAST(round(CAST(v AS REAL) * 100) AS INTEGER)
                                    END AS b
                            FROM (SELECT p.amount AS v FROM payments p
                                    WHERE p.invoice_id = i.id AND p.company_id = i.company_id
                                  UNION ALL
                                  SELECT s.advance_base FROM advance_invoice_settlements s
                                    WHERE s.company_id = i.company_id AND s.final_invoice_id = i.id
                                  UNION ALL
                                  SELECT s.advance_vat FROM advance_invoice_settlements s
                                    WHERE s.company_id = i.company_id
                                      AND s.final_invoice_id = i.id)))) AS paid_bani,
         (SELECT max(substr(p.paid_at, 1, 10)) FROM payments p
            WHERE p.invoice_id = i.id AND p.company_id = i.company_id) AS last_paid
  FROM invoices i
  WHERE i.status IN ('QUEUED', 'SUBMITTED', 'VALIDATED', 'STORNED')
);
