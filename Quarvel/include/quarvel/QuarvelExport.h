// What the library shows to the programs that load it. The library is built with hidden
// visibility, so only what carries QUARVEL_EXPORT (its public classes) is in its symbol table;
// everything else stays inside it.
#pragma once

#define QUARVEL_EXPORT __attribute__((visibility("default")))
