// update: new values for the record that carries a name, checked before
// the file is touched, with the editor's duplicate rule for new names.
#include <cstring>

#include "ctl/command_change.h"
#include "ctl/ctl_support.h"
#include "ctl/text/code_page.h"
#include "ctl/text/new_records.h"
#include "ctl/tool.h"

namespace {

// The fields the options give new values of.
uint8_t FieldsGiven(const UpdateOptions& options) {
  uint8_t fields = 0;
  for (size_t k = 0; k < FieldCount; ++k) {
    if (options.values[k]) fields |= FieldBit(FieldAt(k));
  }
  return fields;
}

// Makes the new values given into wanted, checked before the file is
// touched; returns why one cannot be.
FieldProblem MakeWanted(const UpdateOptions& options, const CodePage& page,
                        AliasRecord* wanted) {
  memset(wanted, 0, sizeof(*wanted));
  FieldProblem problem;
  for (size_t k = 0; k < FieldCount && problem.ok(); ++k) {
    const RecordField field = FieldAt(k);
    if (!options.values[k]) continue;
    const std::string& text = *options.values[k];
    switch (field) {
      case RecordField::RealName:
        problem = MakeName(page, field, text, &wanted->RealName);
        break;
      case RecordField::Alias:
        problem = MakeName(page, field, text, &wanted->Alias);
        break;
      case RecordField::Sec:
        problem = MakeSec(text, &wanted->Sec);
        break;
      case RecordField::Exp:
        problem = MakeExp(page, text, &wanted->Exp);
        break;
    }
  }
  return problem;
}

// The record before, with the values given taken from wanted.
AliasRecord Updated(const UpdateOptions& options, const AliasRecord& before,
                    const AliasRecord& wanted) {
  AliasRecord after = before;
  TakeFields(wanted, FieldsGiven(options), &after);
  return after;
}

}  // namespace

ExitStatus RunUpdate(const UpdateOptions& options) {
  CodePage page;
  if (!OpenCodePage(options.encoding, false, &page)) return ExitStatus::Usage;
  ShortString name;
  const SoughtName sought = NameToFind(page, options.name, &name);
  if (sought == SoughtName::Refused) return ExitStatus::Refused;
  if (sought == SoughtName::Uncarried) {
    Complain(options.file,
             "no record carries '" + options.name + "'; not changed");
    return ExitStatus::Refused;
  }
  AliasRecord wanted;
  const FieldProblem problem = MakeWanted(options, page, &wanted);
  if (!problem.ok()) {
    Complain(options.file,
             FieldProblemWords(problem, SchemaOf(problem.Field).Option) +
                 "; not changed");
    return ExitStatus::Refused;
  }
  CommandChange change(options.file, OpenMode::ReadWrite);
  ExitStatus ends = ExitStatus::Done;
  if (!change.Ready(&ends)) return ends;
  AliasRecord before;
  SearchResult found;
  Status status = change.change().Find(&name, 1, 0, before, found);
  if (!status.ok()) return change.Fail(status);
  if (!found.Found) {
    Complain(options.file,
             "no record carries '" + options.name + "'; not changed");
    return change.Refuse();
  }
  const AliasRecord after = Updated(options, before, wanted);
  // Its own names it may keep; a name another record carries it may not.
  AliasRecord carrier;
  SearchResult other = {false, 0};
  status = change.change().Overwrite(after, found.RecordNumber, before, carrier,
                                     other);
  if (status.kind == Status::Duplicate) {
    return RefuseCarried(page, change, "a new name", carrier,
                         other.RecordNumber, "not changed");
  }
  return change.Finish(
      status,
      [&] {
        AuditChange(options.file, "update", &before, &after,
                    found.RecordNumber);
      },
      [&] {
        SayRecord(page, before, found.RecordNumber, "before: ");
        SayRecord(page, after, found.RecordNumber, "after:  ");
      });
}
