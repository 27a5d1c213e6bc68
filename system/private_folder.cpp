// The private folder: mkdtemp makes it 0700 with a name it chose at random,
// failing rather than taking anything that stands there already.
#include "system/private_folder.h"

#include <errno.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "system/file_io.h"

int MakePrivateFolder(const char* prefix, std::string* path) {
  const char* base = getenv("TMPDIR");
  if (base == nullptr || base[0] != '/') base = "/tmp";
  std::string pattern = base;
  while (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
  if (pattern != "/") pattern += '/';
  pattern += prefix;
  pattern += "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) return errno != 0 ? errno : EIO;
  path->assign(name.data());
  return 0;
}

int WritePrivateFile(const std::string& path, const std::string& bytes) {
  int error = RemoveFile(path.c_str());
  if (error != 0 && error != ENOENT) return error;
  int fd = -1;
  error = CreatePrivateFile(path.c_str(), &fd);
  if (error != 0) return error;
  error = WriteFileAt(fd, bytes.data(), bytes.size(), 0);
  const int closed = CloseFile(fd);
  return error != 0 ? error : closed;
}

int RemovePrivateFile(const std::string& folder, const std::string& name) {
  const int error = RemoveFile((folder + "/" + name).c_str());
  return error == ENOENT ? 0 : error;
}

int RemovePrivateFolder(const std::string& folder) {
  while (rmdir(folder.c_str()) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}
