-- 1 service (not stocked), 0 goods.
ALTER TABLE products ADD COLUMN is_service INTEGER NOT NULL DEFAULT 0;
