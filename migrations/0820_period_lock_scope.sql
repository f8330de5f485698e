-- A month may hold one lock of each scope: a filed payroll return freezes the payroll and
-- dividend runs, a filed VAT return the documents that bear VAT and the VAT close, a lock
-- by hand or by a return of the books every dated write. `covers` is what a lock freezes,
-- as bits (1 the rest of the ledger, 2 payroll and dividends, 4 VAT), taken from the kind
-- of the return that holds the month (also while its export is pending).
CREATE TABLE period_locks_scoped (
    id TEXT PRIMARY KEY NOT NULL,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    period TEXT NOT NULL,
    locked_at INTEGER NOT NULL,
    source TEXT NOT NULL,
    locked_by TEXT,
    note TEXT,
    covers INTEGER GENERATED ALWAYS AS (
        CASE substr(source, instr(source, ':') + 1)
            WHEN 'D112' THEN 2 WHEN 'D205' THEN 2 WHEN 'D207' THEN 2
            WHEN 'D300' THEN 4 WHEN 'D301' THEN 4 WHEN 'D390' THEN 4 WHEN 'D394' THEN 4
            ELSE 7 END) STORED,
    UNIQUE (company_id, period, covers)
);

INSERT INTO period_locks_scoped (id, company_id, period, locked_at, source, locked_by, note)
SELECT id, company_id, period, locked_at, source, locked_by, note FROM period_locks;

DROP TABLE period_locks;
ALTER TABLE period_locks_scoped RENAME TO period_locks;

CREATE INDEX idx_period_locks_company ON period_locks(company_id);
