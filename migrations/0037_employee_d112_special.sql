-- Insured-person attributes reported in D112; the defaults describe a full-time,
-- eight-hour, non-pensioner employee.
ALTER TABLE employees ADD COLUMN tip_asigurat TEXT NOT NULL DEFAULT '1';
ALTER TABLE employees ADD COLUMN pensionar INTEGER NOT NULL DEFAULT 0;
ALTER TABLE employees ADD COLUMN tip_contract TEXT NOT NULL DEFAULT 'N';
ALTER TABLE employees ADD COLUMN ore_norma INTEGER NOT NULL DEFAULT 8;
