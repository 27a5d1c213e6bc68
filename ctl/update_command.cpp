// update: new values for the record that carries a name, checked before
// the file is touched, with the editor's duplicate rule for new names.
#include <cstring>

#include "ctl/ctl_support.h"
#include "ctl/text/code_page.h"
#include "ctl/text/new_records.h"
#include "ctl/tool.h"
#include "datafile/file_change.h"

namespace {

// Makes the new values given into wanted, checked before the file is
// touched; returns why one cannot be, naming its option, or "".
std::string MakeWanted(const ToolOptions& options, const CodePage& page,
                       AliasRecord* wanted) {
  memset(wanted, 0, sizeof(*wanted));
  std::string problem;
  if (options.real_given) {
    problem = MakeName(page, options.real, &wanted->RealName);
    if (!problem.empty()) return "--real: " + problem;
  }
  if (options.alias_given) {
    problem = MakeName(page, options.alias, &wanted->Alias);
    if (!problem.empty()) return "--alias: " + problem;
  }
  if (options.sec_given) {
    problem = MakeSec(options.sec, &wanted->Sec);
    if (!problem.empty()) return "--sec: " + problem;
  }
  if (options.exp_given) {
    problem = MakeExp(page, options.exp, &wanted->Exp);
    if (!problem.empty()) return "--exp: " + problem;
  }
  return "";
}

// The record before, with the values given taken from wanted.
AliasRecord Updated(const ToolOptions& options, const AliasRecord& before,
                    const AliasRecord& wanted) {
  AliasRecord after = before;
  if (options.real_given) AssignString(after.RealName, wanted.RealName);
  if (options.alias_given) AssignString(after.Alias, wanted.Alias);
  if (options.sec_given) after.Sec = wanted.Sec;
  if (options.exp_given) after.Exp = wanted.Exp;
  return after;
}

}  // namespace

ExitStatus RunUpdate(const ToolOptions& options) {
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
  const std::string problem = MakeWanted(options, page, &wanted);
  if (!problem.empty()) {
    Complain(options.file, problem + "; not changed");
    return ExitStatus::Refused;
  }
  AliasFile file;
  UsePath(file, options.file);
  FileChange change(file, OpenMode::ReadWrite);
  if (!change.status().ok()) return FileFailure(options.file, change.status());
  ExitStatus damaged = ExitStatus::Done;
  if (!ReadyToChange(options.file, change, &damaged)) return damaged;
  AliasRecord before;
  SearchResult found;
  Status status = change.Find(&name, 1, 0, before, found);
  if (!status.ok())
    return FileFailure(options.file, EndChange(options.file, change, status));
  if (!found.Found) {
    Complain(options.file,
             "no record carries '" + options.name + "'; not changed");
    return EndRefused(options.file, change, status);
  }
  const AliasRecord after = Updated(options, before, wanted);
  // Its own names it may keep; a name another record carries it may not.
  AliasRecord carrier;
  SearchResult other = {false, 0};
  status = change.Overwrite(after, found.RecordNumber, before, carrier, other);
  if (status.kind == Status::Duplicate) {
    return RefuseCarried(options.file, page, change, "a new name", carrier,
                         other.RecordNumber, "not changed");
  }
  status = EndChange(options.file, change, status);
  if (change.committed()) {
    AuditChange(options.file, "update", &before, &after, found.RecordNumber);
  }
  if (!status.ok()) return FileFailure(options.file, status);
  SayRecord(page, before, found.RecordNumber, "before: ");
  SayRecord(page, after, found.RecordNumber, "after:  ");
  return FinishOutput() ? ExitStatus::Done : ExitStatus::FileError;
}
