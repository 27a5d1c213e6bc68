// The command line's runs. The arguments are joined with one blank, so a
// blank between two of them separates like any other; a separator inside
// one (a tab, say) splits it too.
#include "shell/command_line.h"

#include <cstring>

namespace {

bool IsSeparator(unsigned char c) { return c <= 32; }

// Finds the run that begins at or after *at in argument *index; false when
// no run is left. A run never spans two arguments, since the blank that
// joins them separates.
bool NextRun(int argc, char** argv, int* index, const char** at,
             PathName* run) {
  for (; *index < argc; ++*index, *at = nullptr) {
    const char* p = *at != nullptr ? *at : argv[*index];
    while (*p != '\0' && IsSeparator(static_cast<unsigned char>(*p))) ++p;
    if (*p == '\0') continue;
    const char* start = p;
    while (*p != '\0' && !IsSeparator(static_cast<unsigned char>(*p))) ++p;
    *run = PathName{start, static_cast<size_t>(p - start)};
    *at = p;
    return true;
  }
  return false;
}

}  // namespace

bool TakeFirstArgument(int argc, char** argv, PathName& path) {
  int index = 1;
  const char* at = nullptr;
  path = PathName{"", 0};
  return NextRun(argc, argv, &index, &at, &path);
}

bool WordIs(const PathName& run, const char* word) {
  return run.Length == strlen(word) && memcmp(run.Chars, word, run.Length) == 0;
}
