// The first argument. The arguments are joined with one blank, so a blank
// between two of them separates like any other; a separator inside one
// (a tab, say) splits it too.
#include "shell/command_line.h"

namespace {

bool IsSeparator(unsigned char c) { return c <= 32; }

}  // namespace

bool TakeFirstArgument(int argc, char** argv, ShortString& path) {
  path.Length = 0;
  for (int i = 1; i < argc; ++i) {
    for (const char* p = argv[i]; *p != '\0'; ++p) {
      unsigned char c = static_cast<unsigned char>(*p);
      if (IsSeparator(c)) {
        if (path.Length > 0) return true;
      } else if (path.Length < StringCapacity) {
        path.Chars[path.Length++] = c;
      }
    }
    // The blank that joins this argument to the next ends a run begun here.
    if (path.Length > 0) return true;
  }
  return false;
}
