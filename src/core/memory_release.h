// Memory the program has freed goes back to the system. The C library keeps
// freed blocks for later allocations; after the start-up's reading of the
// large data files (the data base's parse alone is some 65 MB) nothing of
// that size is allocated again, and the kept blocks would stay in the
// resident set for the whole run.
#pragma once

// Returns the free blocks of the C library's heap to the system where the
// library can (glibc); elsewhere does nothing.
void gf_releaseFreedMemory();
