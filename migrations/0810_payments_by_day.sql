-- A generation posts a period's payments by their day, then their id, each as it is read
-- while the ledger's writer takes the ones before. With that order in no index, a year's
-- payments were all read and sorted first, and the writer waited for them.
CREATE INDEX IF NOT EXISTS idx_payments_day ON payments(substr(paid_at, 1, 10), id);
CREATE INDEX IF NOT EXISTS idx_recv_payments_day ON received_invoice_payments(substr(paid_at, 1, 10), id);
