// The commands of the companion tool. Each is a row of the command table
// (main.cpp) and runs with the options of its own that its row made, read
// into their types there, returning the exit status.
#ifndef QUILLON_CTL_TOOL_H_
#define QUILLON_CTL_TOOL_H_

#include <optional>
#include <string>

#include "ctl/exit_status.h"
#include "ctl/text/record_fields.h"
#include "ctl/text/record_formats.h"
#include "datafile/journal_note.h"

class CodePage;

// What every command takes: the data file and the code page of its names.
struct FileOptions {
  std::string file;
  std::string encoding = "CP437";
};

// A source of users, as import and apply read it.
struct SourceOptions {
  std::string source = "-";                 // - for standard input
  RecordFormat format = RecordFormat::Csv;  // csv or json
  std::string source_encoding = "UTF-8";
  char delimiter = '\0';    // CSV: found from the header when 0
  bool all_errors = false;  // list every bad row
};

// Each command's own options, made by its row of the command table.
struct ExportOptions : FileOptions {
  RecordFormat format = RecordFormat::Text;
};

struct FindOptions : FileOptions {
  std::string name;
  RecordFormat format = RecordFormat::Text;
};

struct CheckOptions : FileOptions {};

struct RepairOptions : FileOptions {
  bool dry_run = false;
  std::string backup_suffix;                 // none: no backup
  UnfitJournal unfit = UnfitJournal::Leave;  // --roll-back-journal, or
                                             // --discard-journal
};

struct ImportOptions : FileOptions, SourceOptions {
  bool skip_bad = false;
};

// A new user's names and values; a value not given is empty.
struct NewUserOptions : FileOptions {
  std::string real;
  std::string alias;
  std::string sec;
  std::string exp;
};

struct AddOptions : NewUserOptions {};

struct EnsureOptions : NewUserOptions {
  RecordFormat format = RecordFormat::Text;
  bool dry_run = false;
};

struct DeleteOptions : FileOptions {
  std::string name;
  bool missing_ok = false;  // a name, or a file, that is not there is done
};

// update: the name looked for, and each new value given, by field.
struct UpdateOptions : FileOptions {
  std::string name;
  std::optional<std::string> values[FieldCount];
};

struct ApplyOptions : FileOptions, SourceOptions {
  bool prune = false;  // delete the users not in SOURCE
  bool dry_run = false;
};

struct EditOptions : FileOptions {
  RecordFormat format = RecordFormat::Text;  // text or csv
  bool lock = false;  // hold the exclusive lock throughout
  bool yes = false;   // delete more than half the records
  bool dry_run = false;
  bool verbose = false;  // list each record the edit touches
  std::string resume;    // a kept text to take up
};

ExitStatus RunExport(const ExportOptions& options);
ExitStatus RunFind(const FindOptions& options);
ExitStatus RunCheck(const CheckOptions& options);
ExitStatus RunRepair(const RepairOptions& options);
ExitStatus RunImport(const ImportOptions& options);
// The import of source, read already, named source_name in messages, into
// options.file, with the names in page.
ExitStatus ImportSource(const ImportOptions& options, const CodePage& page,
                        const std::string& source_name, std::string source);
ExitStatus RunAdd(const AddOptions& options);
ExitStatus RunDelete(const DeleteOptions& options);
ExitStatus RunUpdate(const UpdateOptions& options);
ExitStatus RunEnsure(const EnsureOptions& options);
ExitStatus RunApply(const ApplyOptions& options);
ExitStatus RunEdit(const EditOptions& options);

#endif  // QUILLON_CTL_TOOL_H_
