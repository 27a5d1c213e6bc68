// Lookup reports around the search.
#include "dialogue/lookup.h"

#include "system/console.h"

// Takes name by value, as FindRecord does, for the same reason.
// cppcheck-suppress passedByValue
void CheckDuplicate(ShortString name, AliasRecord& buffer,
                    SearchResult& result) {
  FindRecord(name, buffer, result);
  if (!result.Found) return;
  WriteText("Duplicate Entry! : ");
  WriteString(buffer.RealName);
  WriteText(", ");
  WriteString(buffer.Alias);
  WriteLineEnd();
  WriteLine("Record NOT added.");
}

// cppcheck-suppress passedByValue
void LocateRecord(ShortString name, AliasRecord& buffer, SearchResult& result) {
  FindRecord(name, buffer, result);
  if (!result.Found) WriteLine("*** Entry NOT Found ***");
}
