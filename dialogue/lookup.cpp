// Lookup reports around the search. A file that cannot be opened holds no
// name: the search finds nothing and says nothing of it.
#include "dialogue/lookup.h"

#include "datafile/data_file.h"
#include "dialogue/file_reports.h"
#include "system/console.h"

namespace {

void Search(const ShortString& name, AliasRecord& buffer,
            SearchResult& result) {
  FileOutcome outcome = FindRecord(name, buffer, result);
  if (outcome.Kind != OutcomeCannotOpen && IsFailure(outcome)) {
    RaiseFileError(outcome);
  }
}

}  // namespace

void WriteDuplicateReport(const AliasRecord& record) {
  WriteText("Duplicate Entry! : ");
  WriteString(record.RealName);
  WriteText(", ");
  WriteString(record.Alias);
  WriteLineEnd();
  WriteLine("Record NOT added.");
}

// Takes name by value, as FindRecord does, for the same reason.
// cppcheck-suppress passedByValue
void CheckDuplicate(ShortString name, AliasRecord& buffer,
                    SearchResult& result) {
  Search(name, buffer, result);
  if (result.Found) WriteDuplicateReport(buffer);
}

// cppcheck-suppress passedByValue
void LocateRecord(ShortString name, AliasRecord& buffer, SearchResult& result) {
  Search(name, buffer, result);
  if (!result.Found) WriteLine("*** Entry NOT Found ***");
}
