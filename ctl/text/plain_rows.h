// The shortcut for a CSV source of plain rows, which is what scripts and
// exports write: printable ASCII only, no quotes, every row of the header's
// columns and every value one the file's rules take as it is. Such a
// source is read in one pass, straight into new users, without the text
// of each field; import and apply spend most of their time reading the
// source, and this reads a full file's worth in a third of the time.
// Anything else is left to the full reader (import_source.h), which says
// what is wrong with a row: the shortcut never decides a row is bad, it
// only gives up, and then the full reader reads the source from the start.
#ifndef QUILLON_CTL_TEXT_PLAIN_ROWS_H_
#define QUILLON_CTL_TEXT_PLAIN_ROWS_H_

#include <cstddef>
#include <functional>
#include <string>

#include "ctl/text/code_page.h"
#include "ctl/text/import_source.h"
#include "ctl/text/new_records.h"

// Takes a user of a plain row and the line the row stands on.
using PlainSink = std::function<void(size_t line, const NewUser& user)>;

// Reads source, as ReadCsvRows and MakeNewUser would with dialect and
// page, handing each user to take, when every row is plain and there is
// one at least; false otherwise, after handing the users of the rows
// before the first that is not.
bool ReadPlainCsvUsers(const std::string& source, const CsvDialect& dialect,
                       const CodePage& page, const PlainSink& take);

#endif  // QUILLON_CTL_TEXT_PLAIN_ROWS_H_
