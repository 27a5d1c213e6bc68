// The audit trail through syslog(3): the lines are made in fixed buffers,
// with no allocation, since the editor makes them too. A change of many
// records writes a line for each: what stays the same from line to line
// (the operator, the working folder, whether a system log is there at
// all) is found once.
#include "system/audit_log.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

void PutText(AuditText& text, const char* words) {
  while (*words != '\0' && text.At < text.End) *text.At++ = *words++;
}

void PutEscaped(AuditText& text, const unsigned char* bytes, size_t length) {
  static const char Hex[] = "0123456789abcdef";
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = bytes[i];
    if (c > 0x20 && c < 0x7f && c != '"' && c != '\\') {
      if (text.At == text.End) return;
      *text.At++ = static_cast<char>(c);
      continue;
    }
    if (text.End - text.At < 4) return;
    *text.At++ = '\\';
    *text.At++ = 'x';
    *text.At++ = Hex[c >> 4];
    *text.At++ = Hex[c & 15];
  }
}

void PutNumber(AuditText& text, long long number) {
  char digits[24];
  size_t count = 0;
  unsigned long long rest = number < 0
                                ? 0ULL - static_cast<unsigned long long>(number)
                                : static_cast<unsigned long long>(number);
  do {
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (number < 0) PutText(text, "-");
  while (count > 0 && text.At < text.End) *text.At++ = digits[--count];
}

namespace {

void PutEscapedWord(AuditText& text, const char* word) {
  PutEscaped(text, reinterpret_cast<const unsigned char*>(word), strlen(word));
}

void PutQuotedWord(AuditText& text, const char* word) {
  PutText(text, "\"");
  PutEscapedWord(text, word);
  PutText(text, "\"");
}

// The kernel's login identity of the session, kept across sudo and su,
// which no process of the user can change; -1 when none was set.
long long LoginUid() {
  const int fd = open("/proc/self/loginuid", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char digits[16] = {};
  const ssize_t got = read(fd, digits, sizeof(digits) - 1);
  close(fd);
  if (got <= 0) return -1;
  char* end = nullptr;
  const long long uid = strtoll(digits, &end, 10);
  // 4294967295 is the kernel's "unset".
  if (end == digits || uid < 0 || uid >= 4294967295LL) return -1;
  return uid;
}

// The operator's words, made at the first line.
char operator_words[1024];
bool operator_made = false;

void MakeOperatorWords() {
  AuditText text = {operator_words,
                    operator_words + sizeof(operator_words) - 1};
  const uid_t uid = getuid();
  passwd entry;
  passwd* found = nullptr;
  char buffer[4096];
  PutText(text, "user=");
  if (getpwuid_r(uid, &entry, buffer, sizeof(buffer), &found) == 0 &&
      found != nullptr) {
    PutQuotedWord(text, found->pw_name);
  } else {
    PutText(text, "\"?\"");
  }
  PutText(text, " uid=");
  PutNumber(text, static_cast<long long>(uid));
  // SUDO_USER is believed only where sudo could have set it: in a process
  // of root's, whose environment no other user gave it.
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the programs have one thread.
  const char* sudo_user = getenv("SUDO_USER");
  if (sudo_user != nullptr && uid == 0 && geteuid() == 0) {
    PutText(text, " sudo_user=");
    PutQuotedWord(text, sudo_user);
  }
  const long long login = LoginUid();
  if (login >= 0) {
    PutText(text, " login_uid=");
    PutNumber(text, login);
  }
  *text.At = '\0';
  operator_made = true;
}

// The working folder, escaped and with a slash after it, made at the
// first line with a relative path; the programs never change it.
char folder_words[4 * 4096 + 2];
bool folder_made = false;

void MakeFolderWords() {
  AuditText text = {folder_words, folder_words + sizeof(folder_words) - 1};
  char folder[4096];
  if (getcwd(folder, sizeof(folder)) != nullptr) {
    PutEscapedWord(text, folder);
    if (strcmp(folder, "/") != 0) PutText(text, "/");
  }
  *text.At = '\0';
  folder_made = true;
}

// Whether a system log listens at /dev/log, asked once: syslog(3) tries
// to reach a missing one again at every line, which for a change of
// thousands of records would cost more than the change.
bool log_asked = false;
bool log_there = false;

bool SystemLogThere(const char* identity) {
  if (log_asked) return log_there;
  log_asked = true;
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  strcpy(address.sun_path, "/dev/log");
  // A log that takes streams only refuses a datagram socket so; syslog(3)
  // then uses a stream.
  log_there = connect(fd, reinterpret_cast<const sockaddr*>(&address),
                      sizeof(address)) == 0 ||
              errno == EPROTOTYPE;
  close(fd);
  if (log_there) openlog(identity, LOG_PID | LOG_NDELAY, LOG_AUTHPRIV);
  return log_there;
}

}  // namespace

void PutOperator(AuditText& text) {
  if (!operator_made) MakeOperatorWords();
  PutText(text, operator_words);
}

void PutPath(AuditText& text, const char* path, size_t length) {
  PutText(text, "\"");
  if (length == 0 || path[0] != '/') {
    if (!folder_made) MakeFolderWords();
    PutText(text, folder_words);
  }
  PutEscaped(text, reinterpret_cast<const unsigned char*>(path), length);
  PutText(text, "\"");
}

bool AuditLogListens(const char* identity) { return SystemLogThere(identity); }

void WriteAuditLine(const char* identity, char* line, const AuditText& text) {
  *text.At = '\0';
  if (SystemLogThere(identity)) syslog(LOG_AUTHPRIV | LOG_NOTICE, "%s", line);
}
