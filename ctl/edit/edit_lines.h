// The lines and fields of an edit's text, shared by its two forms' codecs
// and by the result they make: a span of a line, the lines and their
// ends, the state and conflict lines, a field as the text shows it, and
// the NUM field read.
#ifndef QUILLON_CTL_EDIT_EDIT_LINES_H_
#define QUILLON_CTL_EDIT_EDIT_LINES_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "ctl/text/code_page.h"
#include "datafile/alias_record.h"
#include "datafile/file_rules.h"

// Names are padded to the limit, so that a name of NameLimit characters fills
// its column and a longer one shows at once.
constexpr size_t NameColumn = NameLimit;

// Appends the field's form in the text: quoted when the field would not
// read back as itself unquoted, \xNN for what does not show as itself.
void AppendShownField(const CodePage& page, const unsigned char* bytes,
                      size_t count, std::string* out);

// The same, as a string of its own.
std::string ShownField(const CodePage& page, const unsigned char* bytes,
                       size_t count);

// Appends the field's form padded with blanks to width characters.
void AppendPadded(const CodePage& page, const unsigned char* bytes,
                  size_t count, size_t width, std::string* out);

// Appends value in decimal, right-aligned in width characters.
void AppendDecimal(uint64_t value, size_t width, std::string* out);

// A part of a line: where it starts, how long it is.
struct Span {
  const char* At;
  size_t Length;
};

// The text of span.
std::string TextOf(Span span);

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Lines end in LF, CR LF or CR alone: editors write all three.
struct TextLine {
  size_t At;      // where the line begins
  size_t Length;  // its length, without its end
  size_t Ending;  // the length of its end: 0 (the last line), 1 or 2
};

// Takes the line that begins at *at and moves *at past it; false at the
// end of text.
bool NextLine(const std::string& text, size_t* at, TextLine* line);

// Where the text begins, past a UTF-8 byte-order mark an editor wrote.
size_t TextStart(const std::string& text);

// The line end the text uses: that of its first line, LF when it has none.
std::string LineEndOf(const std::string& text);

constexpr char ConflictMark[] = "#! CONFLICT";
constexpr char StatePrefix[] = "#! state: ";

// Whether line of text is a state line.
bool IsStateLine(const std::string& text, const TextLine& line);

// A line's fields as bytes of the code page.
struct LineFields {
  Span Real;
  Span Alias;
  Span Sec;  // decimal text
  Span Exp;
};

struct EditError;

// Reads the NUM field: a record read, or + for a new one; false, with the
// fault in error, when it is neither.
bool ReadNumber(Span text, size_t count, RecordNo* from, EditError* error);

#endif  // QUILLON_CTL_EDIT_EDIT_LINES_H_
