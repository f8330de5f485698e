-- Month-end revaluation of foreign-currency bank (5124) and cash (5314) balances.
CREATE TABLE IF NOT EXISTS fx_treasury_revaluation (
    id TEXT PRIMARY KEY NOT NULL,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    period TEXT NOT NULL,
    treasury_kind TEXT NOT NULL CHECK (treasury_kind IN ('BANK', 'CASH')),
    account_ref TEXT NOT NULL,
    gl_account TEXT NOT NULL,
    currency TEXT NOT NULL,
    foreign_balance TEXT NOT NULL,
    month_end_rate TEXT NOT NULL,
    prior_lei TEXT NOT NULL,
    revalued_lei TEXT NOT NULL,
    diff_lei TEXT NOT NULL,
    created_at INTEGER NOT NULL DEFAULT (strftime('%s', 'now')),
    UNIQUE (company_id, period, treasury_kind, account_ref, currency)
);

CREATE INDEX IF NOT EXISTS fx_treasury_reval_company_period ON fx_treasury_revaluation(company_id, period);
