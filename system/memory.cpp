// Memory backed in one call, through madvise where it can populate pages.
#include "system/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

void PrepareMemory(void* start, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  const long page_size = sysconf(_SC_PAGESIZE);
  if (page_size <= 0) return;
  const size_t page = static_cast<size_t>(page_size);
  // The whole pages only: the first begins at or after start.
  char* const begin = static_cast<char*>(start);
  const size_t skip = (page - reinterpret_cast<uintptr_t>(begin) % page) % page;
  if (bytes <= skip) return;
  const size_t length = (bytes - skip) / page * page;
  if (length == 0) return;
  // A kernel before 5.14 knows no such advice: the pages then come as they
  // are written, as they would have.
  (void)madvise(begin + skip, length, MADV_POPULATE_WRITE);
#else
  (void)start;
  (void)bytes;
#endif
}
