#ifndef PEMMET_CLDURABILITY_H
#define PEMMET_CLDURABILITY_H

// How far a whole-file rewrite is made to last. Either way the new file is put in place by
// rename, so no process ever reads it half written, not even after its writer was killed.
//   Flushed      the contents and the folder entry are forced to disk (fsync) before the write
//                returns: the file survives a power loss or a crash of the system.
//   RenamedOnly  no disk flush (a few milliseconds less per write): after a power loss the
//                file may be the one before, or, on some file systems, empty. For writes whose
//                contents are worthless after a power loss, or that a flushed write of the
//                same file follows before anyone relies on them.
enum class CLDurability { Flushed, RenamedOnly };

#endif
