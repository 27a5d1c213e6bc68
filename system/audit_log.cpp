// The audit trail through syslog(3): the lines are made in fixed buffers,
// with no allocation, since the editor makes them too.
#include "system/audit_log.h"

#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <syslog.h>
#include <unistd.h>

void PutText(AuditText& text, const char* words) {
  while (*words != '\0' && text.At < text.End) *text.At++ = *words++;
}

void PutEscaped(AuditText& text, const unsigned char* bytes, size_t length) {
  static const char Hex[] = "0123456789abcdef";
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = bytes[i];
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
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
  unsigned long long rest = number < 0 ? 0ULL - static_cast<unsigned long long>(number)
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

}  // namespace

void PutOperator(AuditText& text) {
  const uid_t uid = getuid();
  passwd entry;
  passwd* found = nullptr;
  char buffer[4096];
  PutText(text, "user=");
  if (getpwuid_r(uid, &entry, buffer, sizeof(buffer), &found) == 0 &&
      found != nullptr) {
    PutEscapedWord(text, found->pw_name);
  } else {
    PutText(text, "?");
  }
  PutText(text, " uid=");
  PutNumber(text, static_cast<long long>(uid));
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the programs have one thread.
  if (const char* sudo_user = getenv("SUDO_USER")) {
    PutText(text, " sudo_user=");
    PutEscapedWord(text, sudo_user);
  }
}

void PutPath(AuditText& text, const char* path, size_t length) {
  PutText(text, "\"");
  if (length == 0 || path[0] != '/') {
    char folder[4096];
    if (getcwd(folder, sizeof(folder)) != nullptr) {
      PutEscapedWord(text, folder);
      if (strcmp(folder, "/") != 0) PutText(text, "/");
    }
  }
  PutEscaped(text, reinterpret_cast<const unsigned char*>(path), length);
  PutText(text, "\"");
}

void WriteAuditLine(const char* identity, char* line, const AuditText& text) {
  *text.At = '\0';
  openlog(identity, LOG_PID, LOG_AUTHPRIV);
  syslog(LOG_AUTHPRIV | LOG_NOTICE, "%s", line);
  closelog();
}
