-- Fingerprints of the written XML and PDF, checked against the files later.
ALTER TABLE invoices ADD COLUMN xml_sha256 TEXT;
ALTER TABLE invoices ADD COLUMN xml_size INTEGER;
ALTER TABLE invoices ADD COLUMN pdf_sha256 TEXT;
ALTER TABLE invoices ADD COLUMN pdf_size INTEGER;
