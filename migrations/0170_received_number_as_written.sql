-- A received invoice's number is its whole document ID as the supplier wrote it; rows read
-- before kept only the part after the series, which is joined back in front of it.
UPDATE received_invoices SET number = series || number
WHERE series IS NOT NULL AND TRIM(series) <> '' AND number IS NOT NULL
  AND substr(number, 1, length(series)) <> series;
