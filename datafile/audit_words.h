// The audit trail's lines for the changes of the data file, the same for
// both programs:
//   user="NAME" uid=N [sudo_user="NAME"] [login_uid=N] file="PATH" CMD: WHAT
// where CMD is the command and WHAT a record's change,
//   added #N real="..." alias="..." sec=S exp="E"
//   changed #N real="..." alias="..." sec=S exp="E" -> real="..." ...
//   deleted #N real="..." alias="..." sec=S exp="E"
// (the number the caller gives: quillonctl's many-record changes number a
// record as it was before the change, an added one as it is after), or
// the words of a change of many records. Names are the file's bytes,
// escaped (system/audit_log.h). Where no system log listens, no line is
// made at all: a change of thousands of records pays nothing for it.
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

// Whether lines written as identity reach a system log.
bool AuditListening(const char* identity);

// Writes the line of a change of many records, said in words.
void AuditWords(const char* identity, const char* path, size_t path_length,
                const char* command, const char* words);

#endif  // QUILLON_DATAFILE_AUDIT_WORDS_H_
