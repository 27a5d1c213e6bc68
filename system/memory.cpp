// Memory backed in one call, through madvise where it can populate pages.
#include "system/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

void PrepareMemory(void* start, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  const long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) return;
  const uintptr_t mask = static_cast<uintptr_t>(page) - 1;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(start) + mask) & ~mask;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~mask;
  if (end <= first) return;
  // A kernel before 5.14 knows no such advice: the pages then come as they
  // are written, as they would have.
  (void)madvise(reinterpret_cast<void*>(first), end - first,
                MADV_POPULATE_WRITE);
#else
  (void)start;
  (void)bytes;
#endif
}
