-- Payment orders are numbered forms of the company: one counter per company that only
-- ever grows, and the number a payment's order took the first time it was printed, so a
-- reprint shows the same number and no two orders of a company share one.
CREATE TABLE IF NOT EXISTS payment_order_counters (
    company_id TEXT PRIMARY KEY NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    last_number INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS payment_order_numbers (
    payment_id TEXT PRIMARY KEY NOT NULL
        REFERENCES received_invoice_payments(id) ON DELETE CASCADE,
    company_id TEXT NOT NULL REFERENCES companies(id) ON DELETE CASCADE,
    number INTEGER NOT NULL,
    UNIQUE (company_id, number)
);
