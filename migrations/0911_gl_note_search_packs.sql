-- The register's search rows of a day packed together, up to 64 notes a row, so a search
-- of the year reads a few thousand rows instead of one per note: the notes' texts joined
-- by char(1), and beside them, in the same order, each note's line count, a space and its
-- accounts. A search row names its pack; a note whose row changes or goes takes its pack
-- with it, and the pack's other notes are then looked at one by one until their day is
-- packed again. A text or accounts holding char(1) are never packed.
CREATE TABLE gl_note_search_packs (
    id INTEGER PRIMARY KEY,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    transaction_date TEXT NOT NULL,
    texts TEXT NOT NULL,
    marks TEXT NOT NULL
);
CREATE INDEX idx_gl_note_search_packs_day ON gl_note_search_packs(company_id, transaction_date);

ALTER TABLE gl_note_search ADD COLUMN pack INTEGER;

CREATE TRIGGER gl_note_search_unpack_delete AFTER DELETE ON gl_note_search
WHEN OLD.pack IS NOT NULL
BEGIN
  DELETE FROM gl_note_search_packs WHERE id = OLD.pack;
  UPDATE gl_note_search SET pack = NULL WHERE pack = OLD.pack;
END;
CREATE TRIGGER gl_note_search_unpack_update
AFTER UPDATE OF company_id, transaction_date, journal_pk, lines, accounts, text ON gl_note_search
WHEN OLD.pack IS NOT NULL
BEGIN
  DELETE FROM gl_note_search_packs WHERE id = OLD.pack;
  UPDATE gl_note_search SET pack = NULL WHERE pack = OLD.pack;
END;

-- The rows already written, packed by day.
CREATE TEMP TABLE gl_note_search_packing AS
SELECT journal_pk, company_id, transaction_date, lines, accounts, text,
    dense_rank() OVER (ORDER BY company_id, transaction_date, k) AS pack
FROM (SELECT journal_pk, company_id, transaction_date, lines, accounts, text,
        (row_number() OVER (PARTITION BY company_id, transaction_date ORDER BY journal_pk) - 1)
          / 64 AS k
      FROM gl_note_search
      WHERE text IS NOT NULL AND instr(text, char(1)) = 0 AND instr(accounts, char(1)) = 0);
INSERT INTO gl_note_search_packs (id, company_id, transaction_date, texts, marks)
SELECT pack, company_id, transaction_date, group_concat(text, char(1)),
    group_concat(lines || ' ' || accounts, char(1))
FROM gl_note_search_packing GROUP BY pack;
UPDATE gl_note_search SET pack = p.pack FROM gl_note_search_packing p
WHERE p.journal_pk = gl_note_search.journal_pk;
DROP TABLE gl_note_search_packing;
CREATE INDEX idx_gl_note_search_pack ON gl_note_search(pack) WHERE pack IS NOT NULL;
CREATE INDEX idx_gl_note_search_unpacked ON gl_note_search(company_id, transaction_date)
    WHERE pack IS NULL;
