-- Full production cost: labour and absorbed overhead on top of materials.
ALTER TABLE productie_orders ADD COLUMN labour_cost TEXT NOT NULL DEFAULT '0';
ALTER TABLE productie_orders ADD COLUMN overhead_cost TEXT NOT NULL DEFAULT '0';
ALTER TABLE productie_orders ADD COLUMN overhead_fixed TEXT;
ALTER TABLE productie_orders ADD COLUMN overhead_variable TEXT;
ALTER TABLE productie_orders ADD COLUMN normal_capacity_qty TEXT;
ALTER TABLE productie_orders ADD COLUMN overhead_absorbed TEXT NOT NULL DEFAULT '0';
ALTER TABLE productie_orders ADD COLUMN overhead_unabsorbed TEXT NOT NULL DEFAULT '0';
ALTER TABLE productie_orders ADD COLUMN full_cost TEXT NOT NULL DEFAULT '0';
ALTER TABLE productie_orders ADD COLUMN full_unit_cost TEXT NOT NULL DEFAULT '0';

-- Orders made before this had materials only, so their full cost is the material cost.
UPDATE productie_orders
SET full_cost = total_material_cost,
    full_unit_cost = unit_cost
WHERE full_cost = '0';
