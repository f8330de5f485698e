-- Planned production orders: status words planned, in_progress, draft,
-- cancelled beside finalized; the column itself takes any text.
ALTER TABLE productie_orders ADD COLUMN planned_date TEXT;

CREATE INDEX IF NOT EXISTS idx_productie_orders_company_status ON productie_orders(company_id, status);
