-- One notification per non-empty deduplication key. Keys stored twice before this index
-- existed would make the index fail and stop the upgrade, so only the first row of each is kept.
DELETE FROM notifications
WHERE data IS NOT NULL AND data != ''
  AND rowid NOT IN (
      SELECT min(rowid) FROM notifications
      WHERE data IS NOT NULL AND data != ''
      GROUP BY data);
CREATE UNIQUE INDEX IF NOT EXISTS idx_notifications_data_unique
    ON notifications(data) WHERE data IS NOT NULL AND data != '';
