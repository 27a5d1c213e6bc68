// Lookup reports around the search. A file that cannot be opened holds no
// name: the search finds nothing and says nothing of it.
#include "dialogue/lookup.h"

#include "dialogue/console.h"
#include "dialogue/editor_file.h"
#include "dialogue/file_reports.h"

namespace {

void Search(const ShortString& name, AliasRecord& buffer,
            SearchResult& result) {
  const Status status = FindRecord(name, buffer, result);
  if (status.kind == Status::Interrupted) StopCantAccess();
  if (status.kind != Status::CannotOpen && status.failed()) {
    RaiseFileError(FileOperation::Find, status);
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

void CheckDuplicate(const ShortString& name, AliasRecord& buffer,
                    SearchResult& result) {
  Search(name, buffer, result);
  if (result.Found) WriteDuplicateReport(buffer);
}

void LocateRecord(const ShortString& name, AliasRecord& buffer,
                  SearchResult& result) {
  Search(name, buffer, result);
  if (!result.Found) WriteLine("*** Entry NOT Found ***");
}
