-- Account numbers as documents carry them: without blanks, in upper case. Rows typed with
-- spaces before the program kept them so are written that way once.
UPDATE companies SET iban = upper(replace(replace(replace(iban, ' ', ''), char(9), ''), char(160), ''))
  WHERE iban IS NOT NULL AND iban != upper(replace(replace(replace(iban, ' ', ''), char(9), ''), char(160), ''));
UPDATE contacts SET iban = upper(replace(replace(replace(iban, ' ', ''), char(9), ''), char(160), ''))
  WHERE iban IS NOT NULL AND iban != upper(replace(replace(replace(iban, ' ', ''), char(9), ''), char(160), ''));
