-- The number of dependants, from which the month's basic personal deduction is computed
-- against that month's gross. NULL: no basic deduction here (not the employee's main job).
ALTER TABLE employees ADD COLUMN persoane_intretinere INTEGER;

-- Rows made before the column: a stored deduction of the legal table at either minimum wage
-- of the table gives its number of dependants; any other positive deduction counts as none.
UPDATE employees SET persoane_intretinere = CASE TRIM(personal_deduction)
    WHEN '810' THEN 0 WHEN '865' THEN 0
    WHEN '1013' THEN 1 WHEN '1081' THEN 1
    WHEN '1215' THEN 2 WHEN '1298' THEN 2
    WHEN '1418' THEN 3 WHEN '1514' THEN 3
    WHEN '1823' THEN 4 WHEN '1946' THEN 4
    ELSE 0 END
WHERE CAST(personal_deduction AS REAL) > 0;
