// A folder of the program's own under the temporary folder, for files that
// hold users' names and that other users must neither read nor replace:
// made with a name no one can guess, readable by its owner alone.
#ifndef QUILLON_SYSTEM_PRIVATE_FOLDER_H_
#define QUILLON_SYSTEM_PRIVATE_FOLDER_H_

#include <string>
#include <vector>

// Where private folders are made: $TMPDIR when set to an absolute path,
// else /tmp.
std::string PrivateFolderBase();

// Makes a new folder, mode 0700, named prefix and six random characters, in
// PrivateFolderBase(); *path receives its absolute path. Returns 0 or the
// errno of the failed call.
int MakePrivateFolder(const char* prefix, std::string* path);

// The private folders of this user in PrivateFolderBase() whose names
// begin with prefix: folders, not links, owned by this user and closed to
// everyone else.
std::vector<std::string> FindPrivateFolders(const char* prefix);

// Whether path is such a folder: one of this user's own, named prefix and
// more, closed to everyone else, and no link.
bool IsPrivateFolder(const std::string& path, const char* prefix);

// The names of what stands in folder, . and .. aside.
std::vector<std::string> FolderEntries(const std::string& folder);

// The absolute path of the file at path, every link followed; path itself
// when it cannot be found.
std::string RealPathOf(const std::string& path);

// How many seconds ago the file at path was last changed, or -1.
long SecondsSinceChange(const std::string& path);

// Writes bytes to a new file at path that only its user may read or write
// (0600), never through a symbolic link; one there already is replaced.
// Returns 0 or the errno of the failed call.
int WritePrivateFile(const std::string& path, const std::string& bytes);

// Removes the file name in folder, when it is there; returns 0 or errno.
int RemovePrivateFile(const std::string& folder, const std::string& name);

// Removes the folder with every file in it (the text and whatever the
// text editor left beside it: a swap, undo or backup file); returns 0 or
// errno.
int RemovePrivateFolder(const std::string& folder);

#endif  // QUILLON_SYSTEM_PRIVATE_FOLDER_H_
