// The users of a source, as import and apply take them: the source read
// whole (a file, or - for standard input), converted to UTF-8 from
// --source-encoding, and its rows, CSV or JSON Lines as --format says,
// each made a new user where it can be, with its line and problem.
#ifndef QUILLON_CTL_SOURCE_ROWS_H_
#define QUILLON_CTL_SOURCE_ROWS_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ctl/exit_status.h"
#include "ctl/text/import_source.h"
#include "ctl/text/new_records.h"

class CodePage;
struct SourceOptions;

// A row of the source, as the commands keep it.
// Most rows have no problem, so a row's is kept apart, made only for a
// bad row.
struct RowState {
  size_t Line;
  std::unique_ptr<const RowProblem> Problem;  // why it cannot be taken
  bool ok() const { return Problem == nullptr; }
};

// What messages call options.source: "standard input" for -.
std::string SourceName(const SourceOptions& options);

// Reads options.source whole into source; false, after saying why, when
// it cannot be read (standard input closed among it).
bool ReadSource(const SourceOptions& options, std::string* source);

// Converts source from --source-encoding to UTF-8; Done, or how the
// command ends when it cannot, saying so with not_done ("nothing
// imported").
ExitStatus ConvertSource(const SourceOptions& options,
                         const std::string& source_name, const char* not_done,
                         std::string* source);

// Reads the rows of source, each made a new user where it can be. What is
// kept of each row: its line and problem, and the new user, kept small: a
// full file's worth would be 16.8 MB as records, but is 1.8 MB so, and is
// made into records as it is written.
SourceRead ReadNewUsers(const SourceOptions& options, const CodePage& page,
                        const std::string& source, std::vector<RowState>* rows,
                        std::vector<NewUser>* users, std::string* error);

#endif  // QUILLON_CTL_SOURCE_ROWS_H_
