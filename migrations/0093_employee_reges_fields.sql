-- Job title and occupation code for the employee-register export.
ALTER TABLE employees ADD COLUMN functia TEXT NOT NULL DEFAULT '';
ALTER TABLE employees ADD COLUMN cod_cor TEXT NOT NULL DEFAULT '';
