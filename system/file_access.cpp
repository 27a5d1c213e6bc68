// Access to a file from its mode and its ACL. An ACL is stored in the
// attribute system.posix_acl_access as a version word and entries of a
// tag, permission bits and an id, each little-endian.
#include "system/file_access.h"

#include <errno.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

#include "system/accounts.h"
#include "system/file_calls.h"

namespace {

constexpr char AccessName[] = "system.posix_acl_access";
constexpr uint32_t AclVersion = 2;
constexpr unsigned WriteBit = 2;
// The tags of an ACL's entries; the owner's own (0x01) is the mode's
// owner bits, read from the mode.
constexpr unsigned NamedUser = 0x02;
constexpr unsigned GroupObject = 0x04;
constexpr unsigned NamedGroup = 0x08;
constexpr unsigned Mask = 0x10;
constexpr unsigned Other = 0x20;

// Room for the largest ACL a file system keeps in one attribute block.
constexpr size_t MostEntries = 1024;
constexpr size_t EntryBytes = 8;

struct Entry {
  unsigned Tag;
  unsigned Permissions;
  unsigned Id;
};

// An ACL as read: its entries, none when the file has no ACL.
struct AccessList {
  unsigned char Bytes[4 + MostEntries * EntryBytes];
  size_t Count = 0;

  unsigned Word(size_t at, size_t width) const {
    unsigned value = 0;
    for (size_t i = width; i > 0; --i) value = value << 8 | Bytes[at + i - 1];
    return value;
  }
  Entry At(size_t i) const {
    const size_t at = 4 + i * EntryBytes;
    return {Word(at, 2), Word(at + 2, 2), Word(at + 4, 4)};
  }
};

int ReadAccessList(int fd, AccessList* list) {
  list->Count = 0;
  ssize_t got = -1;
  do {
    got = CallGetAttribute(fd, AccessName, list->Bytes, sizeof(list->Bytes));
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    // No ACL, or a file system without them: the mode alone decides.
    if (errno == ENODATA || errno == EOPNOTSUPP) return 0;
    return errno != 0 ? errno : EIO;
  }
  const size_t bytes = static_cast<size_t>(got);
  if (bytes < 4 || (bytes - 4) % EntryBytes != 0 ||
      list->Word(0, 4) != AclVersion) {
    return EINVAL;
  }
  list->Count = (bytes - 4) / EntryBytes;
  return 0;
}

bool Writes(unsigned permissions) { return (permissions & WriteBit) != 0; }

// The kernel's order: the owner's entry, a named user's (masked), then
// every group entry the user belongs to (masked: any that grants it
// does), and only when the user belongs to none, the others'.
bool AclLetsWrite(const AccessList& list, const struct stat& info,
                  unsigned user) {
  unsigned mask = 7;
  for (size_t i = 0; i < list.Count; ++i) {
    if (list.At(i).Tag == Mask) mask = list.At(i).Permissions;
  }
  if (user == info.st_uid) return (info.st_mode & S_IWUSR) != 0;
  for (size_t i = 0; i < list.Count; ++i) {
    const Entry entry = list.At(i);
    if (entry.Tag == NamedUser && entry.Id == user) {
      return Writes(entry.Permissions & mask);
    }
  }
  bool in_a_group = false;
  for (size_t i = 0; i < list.Count; ++i) {
    const Entry entry = list.At(i);
    const bool group = entry.Tag == GroupObject || entry.Tag == NamedGroup;
    const unsigned id = entry.Tag == GroupObject
                            ? static_cast<unsigned>(info.st_gid)
                            : entry.Id;
    if (!group || !UserInGroup(user, id)) continue;
    in_a_group = true;
    if (Writes(entry.Permissions & mask)) return true;
  }
  if (in_a_group) return false;
  for (size_t i = 0; i < list.Count; ++i) {
    if (list.At(i).Tag == Other) return Writes(list.At(i).Permissions);
  }
  return false;
}

bool ModeLetsWrite(const struct stat& info, unsigned user) {
  if (user == info.st_uid) return (info.st_mode & S_IWUSR) != 0;
  if (UserInGroup(user, static_cast<unsigned>(info.st_gid))) {
    return (info.st_mode & S_IWGRP) != 0;
  }
  return (info.st_mode & S_IWOTH) != 0;
}

int StatOf(int fd, struct stat* info) {
  while (CallStatOpen(fd, info) != 0) {
    if (errno != EINTR) return errno != 0 ? errno : EIO;
  }
  return 0;
}

}  // namespace

int UserMayWrite(int fd, unsigned user, bool* may) {
  *may = false;
  struct stat info;
  int error = StatOf(fd, &info);
  AccessList list;
  if (error == 0) error = ReadAccessList(fd, &list);
  if (error != 0) return error;
  *may = list.Count > 0 ? AclLetsWrite(list, info, user)
                        : ModeLetsWrite(info, user);
  return 0;
}

int OthersMayWrite(int fd, unsigned owner, bool* others) {
  *others = false;
  AccessList list;
  const int error = ReadAccessList(fd, &list);
  if (error != 0) return error;
  unsigned mask = 7;
  for (size_t i = 0; i < list.Count; ++i) {
    if (list.At(i).Tag == Mask) mask = list.At(i).Permissions;
  }
  for (size_t i = 0; i < list.Count; ++i) {
    const Entry entry = list.At(i);
    const bool named = (entry.Tag == NamedUser && entry.Id != owner) ||
                       entry.Tag == NamedGroup;
    if (named && Writes(entry.Permissions & mask)) *others = true;
  }
  return 0;
}

int DropInheritedAccess(int fd) {
  while (CallRemoveAttribute(fd, AccessName) != 0) {
    if (errno == EINTR) continue;
    if (errno == ENODATA || errno == EOPNOTSUPP) return 0;
    return errno != 0 ? errno : EIO;
  }
  return 0;
}
