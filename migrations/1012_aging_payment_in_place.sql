-- A payment written leaves its invoice's status as it was, so the invoice keeps a row if it
-- had one: the row worked out again takes the old one's place in the same statement.
DROP TRIGGER aging_receivables_payment_insert;
CREATE TRIGGER aging_receivables_payment_insert AFTER INSERT ON payments
BEGIN
  INSERT OR REPLACE INTO aging_receivables SELECT * FROM aging_receivable_rows
    WHERE invoice_id = NEW.invoice_id;
END;
