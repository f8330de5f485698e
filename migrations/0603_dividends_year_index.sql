-- The register and the yearly statements read a company's dividends newest first, by
-- distribution date and then by creation: with both in the index the rows come in that order
-- and need no sort. It serves every lookup the narrower index served, which goes.
CREATE INDEX IF NOT EXISTS idx_dividends_company_date_created ON dividends(company_id, distribution_date, created_at);
DROP INDEX IF EXISTS idx_dividends_company_period;
