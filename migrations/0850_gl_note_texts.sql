-- The journal's generated texts are written with their diacritics ("Factură primită",
-- "Încasare factură"). Every generated month is left stale, so the next export makes its
-- notes again with the new texts; a locked month keeps the notes it was declared with.
UPDATE gl_source_changes SET changes = changes + 1;
