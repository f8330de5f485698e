-- A count names the warehouse it counts by id; the free text stays as its label. A session
-- without one counts every warehouse, and each of its lines names the warehouse it was read
-- from, so an adjustment lands on the card that was counted.
ALTER TABLE inventory_sessions ADD COLUMN gestiune_id TEXT REFERENCES gestiune(id);
ALTER TABLE inventory_lines ADD COLUMN gestiune_id TEXT REFERENCES gestiune(id);
