-- The kept documents inside the data folder are named relative to it, so that a folder moved
-- whole (to another disk, another machine) keeps every document. The data folder is the one
-- that holds this database file; a path into a data folder of the program elsewhere (the
-- same folder before it was moved) keeps its part below it. Paths of other folders (an
-- archive folder the user chose) stay absolute.
-- A path's new spelling changes no ledger note: the months' change stamps are kept as they
-- were before the rewrite.
CREATE TEMP TABLE kept_paths_months AS SELECT * FROM gl_source_months;

CREATE TEMP TABLE kept_paths_folder AS
  SELECT rtrim(file, replace(file, '/', '')) AS dir FROM pragma_database_list
  WHERE name = 'main' AND instr(file, '/') = 1;

UPDATE invoices SET xml_path = CASE
    WHEN length(xml_path) > length((SELECT dir FROM kept_paths_folder)) AND substr(xml_path, 1, length((SELECT dir FROM kept_paths_folder))) = (SELECT dir FROM kept_paths_folder)
      THEN substr(xml_path, length((SELECT dir FROM kept_paths_folder)) + 1)
    ELSE substr(xml_path, instr(xml_path, '/com.vardoni.zelvoran/') + 22) END
  WHERE xml_path LIKE '/%' AND ((length(xml_path) > length((SELECT dir FROM kept_paths_folder)) AND substr(xml_path, 1, length((SELECT dir FROM kept_paths_folder))) = (SELECT dir FROM kept_paths_folder))
    OR instr(xml_path, '/com.vardoni.zelvoran/') > 0);

UPDATE invoices SET pdf_path = CASE
    WHEN length(pdf_path) > length((SELECT dir FROM kept_paths_folder)) AND substr(pdf_path, 1, length((SELECT dir FROM kept_paths_folder))) = (SELECT dir FROM kept_paths_folder)
      THEN substr(pdf_path, length((SELECT dir FROM kept_paths_folder)) + 1)
    ELSE substr(pdf_path, instr(pdf_path, '/com.vardoni.zelvoran/') + 22) END
  WHERE pdf_path LIKE '/%' AND ((length(pdf_path) > length((SELECT dir FROM kept_paths_folder)) AND substr(pdf_path, 1, length((SELECT dir FROM kept_paths_folder))) = (SELECT dir FROM kept_paths_folder))
    OR instr(pdf_path, '/com.vardoni.zelvoran/') > 0);

UPDATE invoices SET signature_xml_path = CASE
    WHEN length(signature_xml_path) > length((SELECT dir FROM kept_paths_folder)) AND substr(signature_xml_path, 1, length((SELECT dir FROM kept_paths_folder))) = (SELECT dir FROM kept_paths_folder)
      THEN substr(signature_xml_path, length((SELECT dir FROM kept_paths_folder)) + 1)
    ELSE substr(signature_xml_path, instr(signature_xml_path, '/com.vardoni.zelvoran/') + 22) END
  WHERE signature_xml_path LIKE '/%' AND ((length(signature_xml_path) > length((SELECT dir FROM kept_paths_folder)) AND substr(signature_xml_path, 1, length((SELECT dir FROM kept_paths_folder))) = (SELECT dir FROM kept_paths_folder))
    OR instr(signature_xml_path, '/com.vardoni.zelvoran/') > 0);

UPDATE received_invoices SET xml_path = CASE
    WHEN length(xml_path) > length((SELECT dir FROM kept_paths_folder)) AND substr(xml_path, 1, length((SELECT dir FROM kept_paths_folder))) = (SELECT dir FROM kept_paths_folder)
      THEN substr(xml_path, length((SELECT dir FROM kept_paths_folder)) + 1)
    ELSE substr(xml_path, instr(xml_path, '/com.vardoni.zelvoran/') + 22) END
  WHERE xml_path LIKE '/%' AND ((length(xml_path) > length((SELECT dir FROM kept_paths_folder)) AND substr(xml_path, 1, length((SELECT dir FROM kept_paths_folder))) = (SELECT dir FROM kept_paths_folder))
    OR instr(xml_path, '/com.vardoni.zelvoran/') > 0);

UPDATE received_invoices SET pdf_path = CASE
    WHEN length(pdf_path) > length((SELECT dir FROM kept_paths_folder)) AND substr(pdf_path, 1, length((SELECT dir FROM kept_paths_folder))) = (SELECT dir FROM kept_paths_folder)
      THEN substr(pdf_path, length((SELECT dir FROM kept_paths_folder)) + 1)
    ELSE substr(pdf_path, instr(pdf_path, '/com.vardoni.zelvoran/') + 22) END
  WHERE pdf_path LIKE '/%' AND ((length(pdf_path) > length((SELECT dir FROM kept_paths_folder)) AND substr(pdf_path, 1, length((SELECT dir FROM kept_paths_folder))) = (SELECT dir FROM kept_paths_folder))
    OR instr(pdf_path, '/com.vardoni.zelvoran/') > 0);

UPDATE receipts SET pdf_path = CASE
    WHEN length(pdf_path) > length((SELECT dir FROM kept_paths_folder)) AND substr(pdf_path, 1, length((SELECT dir FROM kept_paths_folder))) = (SELECT dir FROM kept_paths_folder)
      THEN substr(pdf_path, length((SELECT dir FROM kept_paths_folder)) + 1)
    ELSE substr(pdf_path, instr(pdf_path, '/com.vardoni.zelvoran/') + 22) END
  WHERE pdf_path LIKE '/%' AND ((length(pdf_path) > length((SELECT dir FROM kept_paths_folder)) AND substr(pdf_path, 1, length((SELECT dir FROM kept_paths_folder))) = (SELECT dir FROM kept_paths_folder))
    OR instr(pdf_path, '/com.vardoni.zelvoran/') > 0);

DELETE FROM gl_source_months;
INSERT INTO gl_source_months SELECT * FROM kept_paths_months;
DROP TABLE kept_paths_months;
DROP TABLE kept_paths_folder;
