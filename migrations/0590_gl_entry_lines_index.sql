-- A note's lines in their order with what the account cards, the journal register and the
-- manual-note list show of them, so those read a month's lines from this index alone
-- instead of seeking each line's row in the table. It serves every lookup by note the
-- narrower index served, which goes.
CREATE INDEX IF NOT EXISTS idx_gl_entry_journal_lines ON gl_entry(journal_pk, record_id,
    account_code, debit, credit, partner_cui, customer_id, amount_fx_foreign, currency_code);
DROP INDEX IF EXISTS idx_gl_entry_journal_amounts;
