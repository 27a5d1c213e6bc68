// The audit trail: one line in the system log for each change that lands,
// with facility authpriv, as the tools that change the system's user lists
// write theirs (journalctl -t IDENTITY, /var/log/auth.log). A log that
// cannot be written is passed over: it never stops or fails a change.
//
// The lines are built in the caller's buffer by the pieces below, each of
// which writes what fits and returns the new end, so that a line too long
// is cut, never overrun.
#ifndef QUILLON_SYSTEM_AUDIT_LOG_H_
#define QUILLON_SYSTEM_AUDIT_LOG_H_

#include <cstddef>

// A line being built in a buffer of a fixed size.
struct AuditText {
  char* At;         // where the next byte goes
  const char* End;  // one past the last byte the text may use, less its NUL
};

// Appends text as it is.
void PutText(AuditText& text, const char* words);
// Appends length bytes with each byte outside printable ASCII, the blank,
// '"' and '\\' as \xNN, so that no name or path can break a line or make
// a field.
void PutEscaped(AuditText& text, const unsigned char* bytes, size_t length);
// Appends a number in decimal.
void PutNumber(AuditText& text, long long number);

// Appends the operator: user="NAME" uid=N, with sudo_user="NAME" when
// SUDO_USER is set in a process of root's (as sudo leaves it), and
// login_uid=N when the kernel knows the session's login identity.
void PutOperator(AuditText& text);

// Appends path, made absolute with the working folder before a relative
// one, quoted and escaped.
void PutPath(AuditText& text, const char* path, size_t length);

// Whether a system log listens, to write lines to as identity; asked once.
bool AuditLogListens(const char* identity);

// Writes the line, ended at text.At, to the system log as identity, with
// the process number.
void WriteAuditLine(const char* identity, char* line, const AuditText& text);

#endif  // QUILLON_SYSTEM_AUDIT_LOG_H_
