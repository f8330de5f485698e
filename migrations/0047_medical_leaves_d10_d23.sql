-- Defaults keep rows written before these fields existed valid for D112.
ALTER TABLE medical_leaves ADD COLUMN loc_prescriere INTEGER NOT NULL DEFAULT 1;
ALTER TABLE medical_leaves ADD COLUMN cod_boala TEXT NOT NULL DEFAULT 'RM';
