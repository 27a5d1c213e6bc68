// The code page table, built through iconv.
#include "ctl/text/code_page.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Converts one byte with cd; false when the code page does not map it.
bool ConvertByte(iconv_t cd, unsigned char byte, std::string* text) {
  char in[1] = {static_cast<char>(byte)};
  char out[8];
  char* in_at = in;
  size_t in_left = 1;
  char* out_at = out;
  size_t out_left = sizeof(out);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in_at, &in_left, &out_at, &out_left) ==
          static_cast<size_t>(-1) ||
      in_left != 0) {
    return false;
  }
  text->assign(out, static_cast<size_t>(out_at - out));
  return true;
}

// The code point of the valid UTF-8 sequence of length bytes at s.
uint32_t CodePoint(const unsigned char* s, size_t length) {
  if (length == 1) return s[0];
  uint32_t point = s[0] & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) point = point << 6 | (s[k] & 0x3F);
  return point;
}

// The length of the UTF-8 sequence that starts with lead, or 0.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The length of the valid UTF-8 sequence at the start of the count bytes
// at s, or 0 when none begins there.
size_t Utf8SequenceAt(const unsigned char* s, size_t count) {
  const size_t length = SequenceLength(s[0]);
  if (length == 0 || length > count) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((s[k] & 0xC0) != 0x80) return 0;
  }
  // No overlong forms, no surrogates, nothing past U+10FFFF.
  if (length == 3 &&
      ((s[0] == 0xE0 && s[1] < 0xA0) || (s[0] == 0xED && s[1] >= 0xA0))) {
    return 0;
  }
  if (length == 4 &&
      ((s[0] == 0xF0 && s[1] < 0x90) || (s[0] == 0xF4 && s[1] >= 0x90))) {
    return 0;
  }
  return length;
}

}  // namespace

bool IsValidUtf8(std::string_view text, size_t* at) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    const size_t length = Utf8SequenceAt(s + i, n - i);
    if (length == 0) {
      if (at != nullptr) *at = i;
      return false;
    }
    i += length;
  }
  return true;
}

bool CodePage::Open(const std::string& name, std::string* error) {
  name_ = name;
  raw_ = name == "raw";
  utf8_ = IsUtf8Name(name);
  byte_of_character_.clear();
  byte_of_ascii_.fill(-1);
  for (size_t byte = 0; byte < 256; ++byte) {
    csv_special_[byte] =
        byte == ',' || byte == '"' || byte == '\r' || byte == '\n';
    shown_[byte] = byte >= 32 && byte < 127;
  }
  keeps_ascii_ = true;
  if (raw_ || utf8_) return true;
  bool single_bytes = true;
  if (!MapBytes(name, &single_bytes)) {
    *error = "unknown encoding '" + name + "'";
    return false;
  }
  FindShownBytes();
  for (size_t c = 32; c < 127; ++c) {
    keeps_ascii_ = keeps_ascii_ && byte_of_ascii_[c] == static_cast<int>(c);
  }
  if (!single_bytes) {
    *error = "'" + name + "' is not a code page of single bytes";
    return false;
  }
  return true;
}

bool CodePage::MapBytes(const std::string& name, bool* single_bytes) {
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  // iconv_open says it failed with this value, (iconv_t) -1.
  if (cd ==
      reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
    return false;
  }
  for (size_t byte = 0; byte < 256; ++byte) {
    std::string text;
    if (ConvertByte(cd, static_cast<unsigned char>(byte), &text) &&
        text.size() <= 4) {
      const unsigned char* t =
          reinterpret_cast<const unsigned char*>(text.data());
      const uint32_t point = CodePoint(t, text.size());
      if (point < 128) {
        if (byte_of_ascii_[point] < 0)
          byte_of_ascii_[point] = static_cast<int>(byte);
      } else {
        byte_of_character_.emplace(point, static_cast<unsigned char>(byte));
      }
    } else if (errno == EINVAL) {
      *single_bytes = false;  // the byte begins a sequence of several
    } else {
      text = "\xEF\xBF\xBD";  // not mapped: U+FFFD
    }
    Character& character = text_of_byte_[byte];
    character = Character{};
    character.Length = static_cast<unsigned char>(text.size());
    text.copy(character.Bytes, text.size());
    csv_special_[byte] =
        text == "," || text == "\"" || text == "\r" || text == "\n";
  }
  iconv_close(cd);
  return true;
}

// A byte shows as itself when its character is printable and is the
// character of that byte alone.
void CodePage::FindShownBytes() {
  for (size_t byte = 0; byte < 256; ++byte) {
    const Character& character = text_of_byte_[byte];
    const unsigned char* t =
        reinterpret_cast<const unsigned char*>(character.Bytes);
    const uint32_t point = CodePoint(t, character.Length);
    bool shown = point >= 32 && point != 127 &&
                 !(point >= 0x80 && point < 0xA0) && point != 0xFFFD;
    if (shown && point < 128) {
      shown = byte_of_ascii_[point] == static_cast<int>(byte);
    } else if (shown) {
      const auto found = byte_of_character_.find(point);
      shown = found != byte_of_character_.end() && found->second == byte;
    }
    shown_[byte] = shown;
  }
}

void CodePage::AppendText(const unsigned char* bytes, size_t count,
                          std::string* out) const {
  const size_t start = out->size();
  out->resize(start + 4 * count);
  char* end = WriteText(bytes, count, &(*out)[start]);
  out->resize(static_cast<size_t>(end - out->data()));
}

char* CodePage::WriteText(const unsigned char* bytes, size_t count, char* out,
                          bool* csv_special) const {
  bool special = false;
  for (size_t i = 0; i < count; ++i) {
    const unsigned char byte = bytes[i];
    special = special || csv_special_[byte];
    if (utf8_ && byte >= 0x80) {
      // A whole sequence as it is; a byte that begins none is U+FFFD.
      const size_t length = Utf8SequenceAt(bytes + i, count - i);
      if (length == 0) {
        memcpy(out, "\xEF\xBF\xBD", 3);
        out += 3;
      } else {
        memcpy(out, bytes + i, length);
        out += length;
        i += length - 1;
      }
    } else if (raw_ || utf8_) {
      *out++ = static_cast<char>(byte);
    } else {
      const Character& character = text_of_byte_[byte];
      memcpy(out, character.Bytes, 4);  // a fixed size copies fastest
      out += character.Length;
    }
  }
  if (csv_special != nullptr) *csv_special = special;
  return out;
}

size_t CodePage::ShownLength(const unsigned char* bytes, size_t count) const {
  if (count == 0) return 0;
  if (!utf8_ || bytes[0] < 0x80) return shown_[bytes[0]] ? 1 : 0;
  const size_t length = Utf8SequenceAt(bytes, count);
  if (length == 0) return 0;
  const uint32_t point = CodePoint(bytes, length);
  return point >= 0xA0 && point != 0xFFFD ? length : 0;
}

bool CodePage::ToBytes(std::string_view text, std::string* bytes,
                       FieldProblem* problem) const {
  bytes->clear();
  if (raw_) {
    bytes->assign(text);
    return true;
  }
  if (utf8_) {
    size_t bad = 0;
    if (!IsValidUtf8(text, &bad)) {
      problem->Fault = FieldFault::InvalidUtf8;
      problem->At = bad + 1;
      return false;
    }
    bytes->assign(text);
    return true;
  }
  // One pass converts and checks the UTF-8: text that is no UTF-8 is said
  // to be so even after a character the code page cannot represent.
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  bytes->resize(n);
  char* out = &(*bytes)[0];
  size_t made = 0;
  std::string unmapped;  // each character it cannot write, once, quoted
  for (size_t i = 0; i < n;) {
    int byte = -1;
    size_t length = 1;
    if (s[i] < 0x80) {
      byte = byte_of_ascii_[s[i]];
    } else {
      length = Utf8SequenceAt(s + i, n - i);
      if (length == 0) {
        problem->Fault = FieldFault::InvalidUtf8;
        problem->At = i + 1;
        return false;
      }
      const auto found = byte_of_character_.find(CodePoint(s + i, length));
      if (found != byte_of_character_.end()) byte = found->second;
    }
    if (byte < 0) {
      const std::string quoted =
          "'" + std::string(text.substr(i, length)) + "'";
      if (unmapped.find(quoted) == std::string::npos) {
        unmapped += (unmapped.empty() ? "" : ", ") + quoted;
      }
    }
    out[made++] = static_cast<char>(byte);
    i += length;
  }
  if (!unmapped.empty()) {
    problem->Fault = FieldFault::NotInCodePage;
    problem->Characters = unmapped;
    problem->Page = name_;
    return false;
  }
  bytes->resize(made);
  return true;
}

bool IsUtf8Name(const std::string& name) {
  std::string key;
  for (const char c : name) {
    if (c != '-' && c != '_') key.push_back(static_cast<char>(toupper(c)));
  }
  return key == "UTF8";
}

int ConvertToUtf8(const std::string& encoding, std::string* text, size_t* at) {
  iconv_t converter = iconv_open("UTF-8", encoding.c_str());
  // iconv_open says it failed with (iconv_t)-1.
  if (converter ==
      reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
    return EINVAL;
  }
  std::string out(text->size() * 4 + 4, '\0');
  char* in = &(*text)[0];
  size_t in_left = text->size();
  char* to = &out[0];
  size_t to_left = out.size();
  int error = 0;
  // No character takes more than 4 bytes of UTF-8, nor fewer than one byte
  // of its encoding, so the output has room: a failure is a byte that is
  // no character of the encoding, or a character cut off at the end.
  if (iconv(converter, &in, &in_left, &to, &to_left) ==
      static_cast<size_t>(-1)) {
    error = EILSEQ;
    *at = static_cast<size_t>(in - text->data());
  }
  iconv_close(converter);
  if (error != 0) return error;
  out.resize(out.size() - to_left);
  text->swap(out);
  return 0;
}
