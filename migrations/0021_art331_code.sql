-- Reverse-charge category of the product; the line keeps its own copy, taken when it is made.
ALTER TABLE products ADD COLUMN art331_code TEXT;
ALTER TABLE invoice_line_items ADD COLUMN art331_code TEXT;
