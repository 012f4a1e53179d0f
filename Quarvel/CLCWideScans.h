// Whether the byte scans that take 16 to 64 bytes at a time use SSE2: where the machine has it,
// unless the build asks for their plain forms (LUMBRA_PORTABLE_SCANS), so that those are built
// and tested too.
#pragma once

#if defined(__SSE2__) && !defined(LUMBRA_PORTABLE_SCANS)
#define QUARVEL_SSE2_SCANS 1
#include <emmintrin.h>
#endif
