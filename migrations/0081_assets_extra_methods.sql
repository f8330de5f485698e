-- Fiscal depreciation method and the facts that allow the super-accelerated one.
ALTER TABLE fixed_assets ADD COLUMN fiscal_method TEXT;
ALTER TABLE fixed_assets ADD COLUMN is_new INTEGER NOT NULL DEFAULT 1;
ALTER TABLE fixed_assets ADD COLUMN subgroup TEXT;
