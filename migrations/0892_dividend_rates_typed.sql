-- The dividend tax rate of a year the built-in table lacks, typed by an administrator from
-- the law that sets it, with that law. One row per year.
CREATE TABLE IF NOT EXISTS dividend_rates_typed (
    year INTEGER PRIMARY KEY NOT NULL CHECK (year BETWEEN 2000 AND 9999),
    rate INTEGER NOT NULL CHECK (rate BETWEEN 0 AND 100),
    source TEXT NOT NULL CHECK (trim(source) <> ''),
    typed_by TEXT NOT NULL DEFAULT '',
    typed_at INTEGER NOT NULL DEFAULT (unixepoch())
);
