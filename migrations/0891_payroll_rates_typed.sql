-- The payroll figures of a month the built-in table lacks, typed by an administrator from
-- the law that sets them; each figure keeps its legal source. One row per month.
CREATE TABLE IF NOT EXISTS payroll_rates_typed (
    month TEXT PRIMARY KEY NOT NULL CHECK (month GLOB '[0-9][0-9][0-9][0-9]-[01][0-9]'),
    min_wage TEXT NOT NULL,
    min_wage_source TEXT NOT NULL CHECK (trim(min_wage_source) <> ''),
    carve_out TEXT NOT NULL,
    carve_out_source TEXT NOT NULL CHECK (trim(carve_out_source) <> ''),
    carve_out_gross_ceiling TEXT NOT NULL,
    carve_out_gross_ceiling_source TEXT NOT NULL CHECK (trim(carve_out_gross_ceiling_source) <> ''),
    typed_by TEXT NOT NULL DEFAULT '',
    typed_at INTEGER NOT NULL DEFAULT (unixepoch())
);
