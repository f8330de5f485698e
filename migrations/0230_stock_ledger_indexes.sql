-- A document's rows are found by their reference (clean-ups, the transfers' recovery);
-- a card's last row in its full valuation order; and the open layers of a FIFO or LIFO
-- card without walking its history.
CREATE INDEX IF NOT EXISTS idx_stock_ledger_doc_ref ON stock_ledger(company_id, doc_ref);

CREATE INDEX IF NOT EXISTS idx_stock_ledger_card
    ON stock_ledger(company_id, product_id, gestiune_id, entry_date, seq, created_at);

CREATE INDEX IF NOT EXISTS idx_stock_ledger_open_layers
    ON stock_ledger(company_id, product_id, gestiune_id, entry_date, seq, created_at)
    WHERE direction = 'IN' AND fifo_remaining <> '0.000000';
