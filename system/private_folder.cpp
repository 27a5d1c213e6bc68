// The private folder: mkdtemp makes it 0700 with a name it chose at random,
// failing rather than taking anything that stands there already.
#include "system/private_folder.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "system/descriptor.h"
#include "system/file_io.h"

std::string PrivateFolderBase() {
  const char* base = getenv("TMPDIR");
  if (base == nullptr || base[0] != '/') base = "/tmp";
  // Trailing slashes go so that callers can add their own: "/var/tmp//" becomes "/var/tmp", while
  // "/" alone stays.
  std::string folder = base;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

int MakePrivateFolder(const char* prefix, std::string* path) {
  std::string pattern = PrivateFolderBase();
  if (pattern != "/") pattern += '/';
  pattern += prefix;
  pattern += "XXXXXX";
  // mkdtemp writes the chosen characters over the six X's in place, so it needs a writable copy
  // ended by a zero byte.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) return errno != 0 ? errno : EIO;
  path->assign(name.data());
  return 0;
}

int WritePrivateFile(const std::string& path, const std::string& bytes) {
  int error = RemoveFile(path.c_str());
  if (error != 0 && error != ENOENT) return error;
  Descriptor fd;
  error = CreatePrivateFile(path.c_str(), &fd);
  if (error != 0) return error;
  error = WriteFileAt(fd.get(), bytes.data(), bytes.size(), 0);
  // Closed even after a failed write, whose error is the one returned; a failure that shows only
  // at the close is still reported.
  const int closed = fd.Close();
  return error != 0 ? error : closed;
}

int RemovePrivateFile(const std::string& folder, const std::string& name) {
  const int error = RemoveFile((folder + "/" + name).c_str());
  return error == ENOENT ? 0 : error;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* listing = opendir(folder.c_str());
  // A folder that cannot be opened looks like an empty one here; RemovePrivateFolder still learns
  // of the failure from rmdir.
  if (listing == nullptr) return names;
  // readdir_r is deprecated: readdir is safe for one stream in one thread.
  // cppcheck-suppress readdirCalled
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(listing);
  // readdir promises no order, so sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

bool IsPrivateFolder(const std::string& path, const char* prefix) {
  const size_t slash = path.rfind('/');
  const std::string name =
      slash == std::string::npos ? path : path.substr(slash + 1);
  struct stat info;
  // lstat looks at a link itself, so a link to a folder fails S_ISDIR. The mask 077 keeps the
  // group's and others' bits: 0700 leaves 0 and passes, 0750 leaves 050 and fails.
  return name.compare(0, strlen(prefix), prefix) == 0 &&
         lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

std::vector<std::string> FindPrivateFolders(const char* prefix) {
  std::vector<std::string> found;
  const std::string base = PrivateFolderBase();
  for (const std::string& name : FolderEntries(base)) {
    // With "/" as base, the empty string stands in, giving "/name" rather than "//name".
    const std::string path = (base == "/" ? "" : base) + "/" + name;
    if (IsPrivateFolder(path, prefix)) found.push_back(path);
  }
  return found;
}

std::string RealPathOf(const std::string& path) {
  char real[PATH_MAX];
  return realpath(path.c_str(), real) != nullptr ? std::string(real) : path;
}

long SecondsSinceChange(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return -1;
  const time_t now = time(nullptr);
  // A change time ahead of the clock counts as 0 seconds ago, which keeps -1 for a failed stat
  // alone.
  return now >= info.st_mtime ? static_cast<long>(now - info.st_mtime) : 0;
}

int RemovePrivateFolder(const std::string& folder) {
  // Only files: the folder is this program's, and an editor makes none.
  for (const std::string& name : FolderEntries(folder)) {
    // The result is passed over because a file that stays makes rmdir below fail, and that error
    // is returned.
    RemoveFile((folder + "/" + name).c_str());
  }
  while (rmdir(folder.c_str()) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}
