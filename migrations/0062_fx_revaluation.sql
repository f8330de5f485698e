-- Month-end revaluation of open foreign-currency invoices; invoice_id names an
-- issued or a received invoice by invoice_kind, so it carries no foreign key.
CREATE TABLE IF NOT EXISTS fx_revaluation (
    id TEXT PRIMARY KEY NOT NULL,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    period TEXT NOT NULL,
    invoice_id TEXT NOT NULL,
    invoice_kind TEXT NOT NULL CHECK (invoice_kind IN ('ISSUED', 'RECEIVED')),
    currency TEXT NOT NULL,
    foreign_outstanding TEXT NOT NULL,
    month_end_rate TEXT NOT NULL,
    prior_rate TEXT NOT NULL,
    revalued_lei TEXT NOT NULL,
    prior_lei TEXT NOT NULL,
    diff_lei TEXT NOT NULL,
    created_at INTEGER NOT NULL DEFAULT (strftime('%s','now')),
    UNIQUE (company_id, period, invoice_id, invoice_kind)
);

CREATE INDEX IF NOT EXISTS fx_reval_company_period ON fx_revaluation(company_id, period);
