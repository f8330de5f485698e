# Files compiled on their own in a batched build. None today: file-local names carry their
# file's name, so any two files can share a batch. A file listed here is the quick mend for a
# new clash; renaming the clashing helper is the better one.
set(TOVANEL_UNITY_SKIP
)
