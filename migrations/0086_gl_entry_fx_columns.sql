-- Foreign-currency amount of a ledger line; NULL on lei lines.
ALTER TABLE gl_entry ADD COLUMN amount_fx_foreign TEXT;
ALTER TABLE gl_entry ADD COLUMN currency_code TEXT;

CREATE INDEX IF NOT EXISTS idx_gl_entry_currency ON gl_entry(currency_code) WHERE currency_code IS NOT NULL;
