-- The months whose notes a generation wrote without their register search rows, written
-- once it has answered; a search of such a month writes them first.
CREATE TABLE IF NOT EXISTS gl_note_search_pending (
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    month TEXT NOT NULL,
    PRIMARY KEY (company_id, month)
) WITHOUT ROWID;
