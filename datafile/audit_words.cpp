// The audit lines, built in a buffer on the stack: the editor makes them
// too, and allocates nothing.
#include "datafile/audit_words.h"

#include "system/audit_log.h"

namespace {

// Room for the longest line: the operator, a path of PathLimit bytes and
// two records, every byte of them escaped.
constexpr size_t LineRoom = 24 * 1024;

// Names are taken by their stored Length, so bytes of Chars beyond it never reach the line. Exp is
// passed as a run of one byte so that it is escaped just as the names are.
void PutValues(AuditText& text, const AliasRecord& record) {
  PutText(text, "real=\"");
  PutEscaped(text, record.RealName.Chars, record.RealName.Length);
  PutText(text, "\" alias=\"");
  PutEscaped(text, record.Alias.Chars, record.Alias.Length);
  PutText(text, "\" sec=");
  PutNumber(text, record.Sec);
  PutText(text, " exp=\"");
  PutEscaped(text, &record.Exp, 1);
  PutText(text, "\"");
}

// Both kinds of line start here, so they agree up to the colon and blank after the command.
void BeginLine(AuditText& text, const char* path, size_t path_length,
               const char* command) {
  PutOperator(text);
  PutText(text, " file=");
  PutPath(text, path, path_length);
  PutText(text, " ");
  PutText(text, command);
  PutText(text, ": ");
}

}  // namespace

// At least one of before and after must be given: with both null the line would say "added" and
// carry no values.
void AuditRecordChange(const char* identity, const char* path,
                       size_t path_length, const char* command,
                       const AliasRecord* before, const AliasRecord* after,
                       RecordNo number) {
  if (!AuditLogListens(identity)) return;
  char line[LineRoom];
  // The end pointer stops one byte short of the array's end, leaving 24575 of the 24576 bytes for
  // text.
  AuditText text = {line, line + sizeof(line) - 1};
  BeginLine(text, path, path_length, command);
  // A null before is tested first; with only before given, number 7 yields "deleted #7 ".
  PutText(text, before == nullptr  ? "added #"
                : after == nullptr ? "deleted #"
                                   : "changed #");
  PutNumber(text, number);
  PutText(text, " ");
  if (before != nullptr) PutValues(text, *before);
  if (before != nullptr && after != nullptr) PutText(text, " -> ");
  if (after != nullptr) PutValues(text, *after);
  WriteAuditLine(identity, line, text);
}

bool AuditListening(const char* identity) { return AuditLogListens(identity); }

// words goes through PutText, not PutEscaped, so raw names from the file don't belong in it.
void AuditWords(const char* identity, const char* path, size_t path_length,
                const char* command, const char* words) {
  if (!AuditLogListens(identity)) return;
  char line[LineRoom];
  AuditText text = {line, line + sizeof(line) - 1};
  BeginLine(text, path, path_length, command);
  PutText(text, words);
  WriteAuditLine(identity, line, text);
}
