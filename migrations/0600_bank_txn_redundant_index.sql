-- The leading part of idx_bank_txn_status (company_id, status), which serves every lookup it
-- served; keeping both made every imported statement line pay for one more tree.
DROP INDEX IF EXISTS idx_bank_txn_company;
