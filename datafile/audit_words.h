// The audit trail's lines for the changes of the data file, the same for
// both programs:
//   user=NAME uid=N [sudo_user=NAME] file="PATH" COMMAND: WHAT
// where WHAT is a record's change,
//   added #N real="..." alias="..." sec=S exp=E
//   changed #N real="..." alias="..." sec=S exp=E -> real="..." ...
//   deleted #N real="..." alias="..." sec=S exp=E
// (a record's number as the change leaves it, or for a deletion as it
// was), or the words of a change of many records. Names are the file's
// bytes, escaped (system/audit_log.h).
#ifndef QUILLON_DATAFILE_AUDIT_WORDS_H_
#define QUILLON_DATAFILE_AUDIT_WORDS_H_

#include <cstddef>

#include "datafile/alias_record.h"

// Writes the line of a record's change by command to the system log as
// identity: before alone is a deletion, after alone an addition, both a
// change.
void AuditRecordChange(const char* identity, const char* path,
                       size_t path_length, const char* command,
                       const AliasRecord* before, const AliasRecord* after,
                       RecordNo number);

// Writes the line of a change of many records, said in words.
void AuditWords(const char* identity, const char* path, size_t path_length,
                const char* command, const char* words);

#endif  // QUILLON_DATAFILE_AUDIT_WORDS_H_
