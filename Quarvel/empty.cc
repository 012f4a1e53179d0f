// Keeps an archive valid while its group has no sources yet.
