// The commands of the companion tool. Each is a row of the command table
// (main.cpp) and runs with the options its row made, returning the exit
// status.
#ifndef QUILLON_CTL_TOOL_H_
#define QUILLON_CTL_TOOL_H_

#include <string>

#include "ctl/exit_status.h"
#include "ctl/text/record_formats.h"

class CodePage;

// The options of every command, each filled only by the commands that take
// it; empty strings are options not given.
struct ToolOptions {
  std::string file;
  std::string encoding = "CP437";
  RecordFormat format = RecordFormat::Text;  // --format, read by its name
  std::string name;    // find, delete, update: the name looked for
  std::string source;  // import, apply
  std::string source_encoding = "UTF-8";
  char delimiter = '\0';  // CSV: found from the header when 0
  std::string real;       // add, update
  std::string alias;
  std::string sec;
  std::string exp;
  std::string backup_suffix;       // repair
  bool dry_run = false;            // repair
  bool roll_back_journal = false;  // repair: a journal that does not fit
  bool discard_journal = false;    // repair: likewise
  bool skip_bad = false;           // import
  bool all_errors = false;         // import, apply: list every bad row
  bool missing_ok = false;         // delete: a name not there is done
  bool prune = false;              // apply: delete the users not in SOURCE
  bool lock = false;               // edit: hold the exclusive lock throughout
  bool yes = false;                // edit: delete more than half the records
  bool verbose = false;            // edit: list each record the edit touches
  std::string resume;              // edit: a kept text to take up
  // update: which of the new values were given at all
  bool real_given = false;
  bool alias_given = false;
  bool sec_given = false;
  bool exp_given = false;
};

ExitStatus RunExport(const ToolOptions& options);
ExitStatus RunFind(const ToolOptions& options);
ExitStatus RunCheck(const ToolOptions& options);
ExitStatus RunRepair(const ToolOptions& options);
ExitStatus RunImport(const ToolOptions& options);
// The import of source, read already, named source_name in messages, into
// options.file, with the names in page.
ExitStatus ImportSource(const ToolOptions& options, const CodePage& page,
                        const std::string& source_name, std::string source);
ExitStatus RunAdd(const ToolOptions& options);
ExitStatus RunDelete(const ToolOptions& options);
ExitStatus RunUpdate(const ToolOptions& options);
ExitStatus RunEnsure(const ToolOptions& options);
ExitStatus RunApply(const ToolOptions& options);
ExitStatus RunEdit(const ToolOptions& options);

#endif  // QUILLON_CTL_TOOL_H_
