-- Keep the first stored row of each deduplication key, then make sure the unique index exists.
DELETE FROM notifications
WHERE data IS NOT NULL AND data != ''
  AND rowid NOT IN (
      SELECT min(rowid) FROM notifications
      WHERE data IS NOT NULL AND data != ''
      GROUP BY data);
CREATE UNIQUE INDEX IF NOT EXISTS idx_notifications_data_unique
    ON notifications(data) WHERE data IS NOT NULL AND data != '';

-- The partner's usual invoice currency; NULL proposes RON.
ALTER TABLE contacts ADD COLUMN currency TEXT;
