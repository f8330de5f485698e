-- NULL: the contract runs through the whole month.
ALTER TABLE employees ADD COLUMN contract_end_date TEXT;
