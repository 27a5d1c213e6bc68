// The users of a source, shared by import and apply.
#include "ctl/source_rows.h"

#include <errno.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "ctl/ctl_support.h"
#include "ctl/text/code_page.h"
#include "ctl/tool.h"
#include "system/source_reading.h"

std::string SourceName(const SourceOptions& options) {
  return options.source == "-" ? std::string("standard input") : options.source;
}

bool ReadSource(const SourceOptions& options, std::string* source) {
  const bool from_input = options.source == "-";
  // EBADF stands in for a read when standard input is closed, so that case takes the same path to
  // the message below as an error from the read itself; a null path asks for standard input.
  const int read_error =
      from_input && StandardInputClosed()
          ? EBADF
          : ReadWholeSource(from_input ? nullptr : options.source.c_str(),
                            source);
  if (read_error == 0) return true;
  Complain(SourceName(options), strerror(read_error));
  return false;
}

ExitStatus ConvertSource(const SourceOptions& options,
                         const std::string& source_name, const char* not_done,
                         std::string* source) {
  // A source named as UTF-8 is left as it is and not checked here.
  if (IsUtf8Name(options.source_encoding)) return ExitStatus::Done;
  size_t at = 0;
  const int converted = ConvertToUtf8(options.source_encoding, source, &at);
  // ConvertToUtf8 gives EINVAL only when iconv cannot open the encoding; a bad or cut-off
  // character gives EILSEQ and ends as Refused below.
  if (converted == EINVAL) {
    Complain("--source-encoding",
             "'" + options.source_encoding + "' is no encoding iconv knows");
    return ExitStatus::Usage;
  }
  if (converted != 0) {
    // A failed conversion leaves source unconverted, so at, an offset into its original bytes,
    // still finds the line.
    Complain(source_name, "line " + std::to_string(LineOf(*source, at)) +
                              ": not " + options.source_encoding + "; " +
                              not_done);
    return ExitStatus::Refused;
  }
  return ExitStatus::Done;
}

SourceRead ReadNewUsers(const SourceOptions& options, const CodePage& page,
                        const std::string& source, std::vector<RowState>* rows,
                        std::vector<NewUser>* users, std::string* error) {
  // Two newlines can part three lines, hence the one more; the count only reserves room.
  const size_t lines =
      static_cast<size_t>(std::count(source.begin(), source.end(), '\n')) + 1;
  rows->reserve(lines);
  users->reserve(lines);
  // Both vectors grow by one for every row, bad ones too, so that an index names the same row in
  // each; the user of a bad row is not to be used.
  const auto take = [&](const ImportRow& row) {
    rows->push_back({row.Line, nullptr});
    users->emplace_back();
    if (!row.Problem.ok()) {
      rows->back().Problem = std::make_unique<RowProblem>(row.Problem);
      return;
    }
    FieldTexts texts;
    std::copy(row.Values, row.Values + FieldCount, texts);
    FieldProblem problem = MakeNewUser(page, texts, &users->back());
    if (problem.ok()) return;
    // Filled before it is handed over, since RowState holds its problem as const.
    auto bad = std::make_unique<RowProblem>(RowFault::Value);
    bad->Value = std::move(problem);
    rows->back().Problem = std::move(bad);
  };
  return options.format == RecordFormat::Json
             ? ReadJsonRows(source, take, error)
             : ReadCsvRows(source, {!page.raw(), options.delimiter}, take,
                           error);
}
