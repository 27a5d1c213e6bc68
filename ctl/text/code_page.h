// The file's single-byte code page and UTF-8: names are bytes of the code
// page in the file and UTF-8 text on the companion tool's command line, in
// its exports and in its imports. The conversion of each of the 256 bytes
// is asked of the C library's iconv once; names are then converted through
// that table, both ways, which is exact for a single-byte code page and
// fast enough for a whole file.
#ifndef QUILLON_CTL_TEXT_CODE_PAGE_H_
#define QUILLON_CTL_TEXT_CODE_PAGE_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ctl/text/record_fields.h"
#include "datafile/short_string.h"

class CodePage {
 public:
  // The code page named name, as iconv knows it, or "raw": bytes as they
  // are, or UTF-8: names stored as UTF-8 bytes (as the editor stores what
  // a UTF-8 terminal types), converted as they are. Returns false, with
  // why in error, when there is no such code page or it is neither UTF-8
  // nor one of single bytes.
  bool Open(const std::string& name, std::string* error);

  bool raw() const { return raw_; }

  const std::string& name() const { return name_; }

  // Appends the UTF-8 form of bytes (or the bytes, when raw) to out. A byte
  // the code page does not map is written as U+FFFD.
  void AppendText(const unsigned char* bytes, size_t count,
                  std::string* out) const;

  // Writes the UTF-8 form of bytes (or the bytes, when raw) at out, which
  // has room for 4 bytes each, and returns the end of what it wrote.
  // *csv_special, if given, is set when the text holds a comma, a double
  // quote, a CR or an LF: the characters that make a CSV field be quoted.
  char* WriteText(const unsigned char* bytes, size_t count, char* out,
                  bool* csv_special = nullptr) const;

  // How many of the count bytes at bytes make the first character, when
  // it shows as a printable character in UTF-8 text that ToBytes turns
  // back into the same bytes; 0 when it does not (a control character, a
  // byte the code page does not map, one of no valid UTF-8 sequence, any
  // byte above 127 when raw).
  size_t ShownLength(const unsigned char* bytes, size_t count) const;

  // Whether each printable ASCII character (blank to ~) is the byte of
  // its own code, so that text of them alone needs no converting.
  bool KeepsPrintableAscii() const { return keeps_ascii_; }

  // Converts UTF-8 text (or, when raw, the text's bytes) into the code
  // page's bytes; false when the text is no valid UTF-8 or holds a
  // character the code page cannot represent, with the fault (its field
  // left to the caller) in problem.
  bool ToBytes(std::string_view text, std::string* bytes,
               FieldProblem* problem) const;

 private:
  // Maps each byte to its character through iconv, setting single_bytes
  // false when a byte only begins one; false when iconv knows no name.
  bool MapBytes(const std::string& name, bool* single_bytes);
  // Marks the bytes that show as themselves.
  void FindShownBytes();

  bool raw_ = false;
  bool keeps_ascii_ = true;
  bool utf8_ = false;
  std::string name_;
  // The UTF-8 form of each byte: at most 4 bytes, and its length.
  struct Character {
    unsigned char Length;
    char Bytes[4];
  };
  std::array<Character, 256> text_of_byte_;
  std::array<bool, 256> csv_special_;  // the byte stands for , " CR or LF
  std::array<bool, 256> shown_;        // ShownLength is 1: the byte alone
  // The byte of each character the code page maps, by code point; -1 for
  // an ASCII character it does not map.
  std::array<int, 128> byte_of_ascii_;
  std::unordered_map<uint32_t, unsigned char> byte_of_character_;
};

// Tells whether text is valid UTF-8; *at receives the offset of the first
// byte that is not.
bool IsValidUtf8(std::string_view text, size_t* at);

// Tells whether name, as iconv knows encodings, is UTF-8.
bool IsUtf8Name(const std::string& name);

// Converts text from the encoding iconv knows as encoding to UTF-8, in
// place. Returns 0, or EINVAL when iconv does not know the encoding, or
// EILSEQ, with *at the offset of the first byte it cannot convert.
int ConvertToUtf8(const std::string& encoding, std::string* text, size_t* at);

#endif  // QUILLON_CTL_TEXT_CODE_PAGE_H_
