// Every capture allocates and frees several frame-sized buffers (3 MB at 1024 x 768). The default
// glibc allocator maps each one afresh and hands it back to the kernel on release, and the page
// faults that follow cost more than the work itself; keeping them in the heap makes long sessions
// several times faster. Elsewhere this does nothing.
#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace fishing_test {

inline void KeepFramesInTheHeap() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
#endif
}

}  // namespace fishing_test
