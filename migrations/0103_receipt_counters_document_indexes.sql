-- Cash receipts are numbered forms: one counter per company and series that only ever
-- grows, so a deleted receipt's number is never given out again, and a unique key so
-- two receipts can never share a number.
CREATE TABLE IF NOT EXISTS receipt_counters (
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    series TEXT NOT NULL,
    last_number INTEGER NOT NULL,
    PRIMARY KEY (company_id, series)
);

INSERT INTO receipt_counters (company_id, series, last_number)
    SELECT company_id, series, MAX(number) FROM receipts GROUP BY company_id, series;

CREATE UNIQUE INDEX IF NOT EXISTS idx_receipts_number ON receipts(company_id, series, number);

-- The quote and order lists of one company, newest first, read in index order.
CREATE INDEX IF NOT EXISTS idx_quotes_company_date ON quotes(company_id, issue_date, number);
CREATE INDEX IF NOT EXISTS idx_orders_company_date ON orders(company_id, order_date, number);
