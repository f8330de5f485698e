-- Online-invoicing tokens belong in the operating system's credential store, never here.
DELETE FROM settings WHERE key LIKE 'smartbill_token_%';
