// The two lookups the commands make before they act on a name.
#ifndef QUILLON_DIALOGUE_LOOKUP_H_
#define QUILLON_DIALOGUE_LOOKUP_H_

#include "datafile/alias_record.h"

// Writes "Duplicate Entry! : <real name>, <alias>" and "Record NOT added.".
void WriteDuplicateReport(const AliasRecord& record);

// Searches for name, about to be stored; when a record carries it, writes
// "Duplicate Entry! : <real name>, <alias>" and "Record NOT added.".
void CheckDuplicate(const ShortString& name, AliasRecord& buffer,
                    SearchResult& result);

// Searches for name, about to be acted on; when no record carries it, writes
// "*** Entry NOT Found ***".
void LocateRecord(const ShortString& name, AliasRecord& buffer,
                  SearchResult& result);

#endif  // QUILLON_DIALOGUE_LOOKUP_H_
