// The users of a source, shared by import and apply.
#include "ctl/source_rows.h"

#include <errno.h>

#include <algorithm>
#include <cstring>

#include "ctl/ctl_support.h"
#include "ctl/text/code_page.h"
#include "ctl/text/plain_rows.h"
#include "ctl/tool.h"
#include "system/source_reading.h"

std::string SourceName(const ToolOptions& options) {
  return options.source == "-" ? std::string("standard input") : options.source;
}

bool ReadSource(const ToolOptions& options, std::string* source) {
  const bool from_input = options.source == "-";
  const int read_error =
      from_input && StandardInputClosed()
          ? EBADF
          : ReadWholeSource(from_input ? nullptr : options.source.c_str(),
                            source);
  if (read_error == 0) return true;
  Complain(SourceName(options), strerror(read_error));
  return false;
}

ExitStatus ConvertSource(const ToolOptions& options,
                         const std::string& source_name, const char* not_done,
                         std::string* source) {
  if (IsUtf8Name(options.source_encoding)) return ExitStatus::Done;
  size_t at = 0;
  const int converted = ConvertToUtf8(options.source_encoding, source, &at);
  if (converted == EINVAL) {
    Complain("--source-encoding",
             "'" + options.source_encoding + "' is no encoding iconv knows");
    return ExitStatus::Usage;
  }
  if (converted != 0) {
    Complain(source_name, "line " + std::to_string(LineOf(*source, at)) +
                              ": not " + options.source_encoding + "; " +
                              not_done);
    return ExitStatus::Refused;
  }
  return ExitStatus::Done;
}

SourceRead ReadNewUsersRowByRow(const ToolOptions& options,
                                const CodePage& page, const std::string& source,
                                std::vector<RowState>* rows,
                                std::vector<NewUser>* users,
                                std::string* error) {
  const auto take = [&](const ImportRow& row) {
    rows->push_back({row.Line, RowProblemWords(row.Problem)});
    users->emplace_back();
    if (!row.Problem.ok()) return;
    rows->back().Problem = MakeNewUser(page, row.Real, row.Alias, row.Sec,
                                       row.Exp, &users->back());
  };
  return options.format == RecordFormat::Json
             ? ReadJsonRows(source, take, error)
             : ReadCsvRows(source, {!page.raw(), options.delimiter}, take,
                           error);
}

SourceRead ReadNewUsers(const ToolOptions& options, const CodePage& page,
                        const std::string& source, std::vector<RowState>* rows,
                        std::vector<NewUser>* users, std::string* error) {
  const size_t lines =
      static_cast<size_t>(std::count(source.begin(), source.end(), '\n')) + 1;
  rows->reserve(lines);
  users->reserve(lines);
  if (options.format != RecordFormat::Json &&
      ReadPlainCsvUsers(source, {!page.raw(), options.delimiter}, page,
                        [&](size_t line, const NewUser& user) {
                          rows->push_back({line, std::string()});
                          users->push_back(user);
                        })) {
    return SourceRead::Whole;
  }
  rows->clear();
  users->clear();
  return ReadNewUsersRowByRow(options, page, source, rows, users, error);
}
