-- The name of the file a received invoice was imported from by hand; NULL for one that the
-- authority's inbox delivered.
ALTER TABLE received_invoices ADD COLUMN source_file TEXT;
