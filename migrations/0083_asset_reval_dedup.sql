-- At most one revaluation per asset and date.
DROP INDEX IF EXISTS idx_asset_revaluations_company_asset;
CREATE UNIQUE INDEX IF NOT EXISTS idx_asset_revaluations_unique_date ON asset_revaluations(company_id, asset_id, revaluation_date);
