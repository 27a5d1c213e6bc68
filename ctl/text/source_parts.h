// What the readers of an import's source share: one row's buffers, and
// the checks of the source's start and encoding.
#ifndef QUILLON_CTL_TEXT_SOURCE_PARTS_H_
#define QUILLON_CTL_TEXT_SOURCE_PARTS_H_

#include <cstddef>
#include <string>

#include "ctl/text/record_fields.h"

// The reader's buffers of one row's fields, one a column.
struct RowBuffers {
  std::string Values[ColumnCount];
};

// The length of a UTF-8 byte-order mark at the start of source, or 0.
size_t MarkLength(const std::string& source);

// The error of a source that is no UTF-8 from byte at on.
std::string InvalidUtf8(const std::string& source, size_t at);

#endif  // QUILLON_CTL_TEXT_SOURCE_PARTS_H_
