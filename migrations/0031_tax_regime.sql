-- Micro-enterprise tax on revenue or profit tax; existing companies start as micro.
ALTER TABLE companies ADD COLUMN tax_regime TEXT NOT NULL DEFAULT 'micro';
