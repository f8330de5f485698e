-- The national bank's exchange rates the program has read, by currency and publication day,
-- so a foreign document takes the rate of its date without a download.
CREATE TABLE IF NOT EXISTS bnr_rates (
    currency TEXT NOT NULL,
    rate_date TEXT NOT NULL,
    rate TEXT NOT NULL,
    stored_at INTEGER NOT NULL DEFAULT (unixepoch()),
    PRIMARY KEY (currency, rate_date)
) WITHOUT ROWID;
