/*
 * Builds expected output from nested pieces: Start adds Banner to Pass, and Pass ends with Menu,
 * so a change to Menu reaches both. RecordLine stands apart and writes its own CR LF.
 */
#include "support/transcript.h"

std::string Lines(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& text : texts) all += text + "\r\n";
  return all;
}

std::string Banner() {
  return Lines(
      {"Quillon v1.1 \xFE (c) 2026 The Quillon authors \xFE MIT License",
       "Veltrane Alias File Editor.", ""});
}

// The prompt stays outside Lines because no CR LF follows it.
std::string Menu() {
  return Lines({"", "", "", "Choose from the following options:", "",
                "   [1] Add a Record", "   [2] Delete a Record",
                "   [3] Edit a Record", "   [4] View Record(s)", "",
                "   [Q] Quit", ""}) +
         " Your Choice: ";
}

std::string Pass(long count) {
  return Lines({"", "", "",
                "Total number of records: " + std::to_string(count)}) +
         Menu();
}

std::string Start(long count) { return Banner() + Pass(count); }

namespace {

// Pads to width plus one space, so "1" at width 3 becomes four characters. Longer text returns
// unchanged, without that space, which also keeps the unsigned subtraction from wrapping.
std::string Field(const std::string& text, size_t width) {
  return text.size() > width ? text
                             : text + std::string(width + 1 - text.size(), ' ');
}

}  // namespace

std::string RecordLine(long number, const std::string& real,
                       const std::string& alias, int sec, char exp) {
  return "#" + Field(std::to_string(number), 3) + " R: " + Field(real, 25) +
         " A: " + Field(alias, 25) + " Sec:" + Field(std::to_string(sec), 2) +
         " Exp:" + std::string(1, exp) + "\r\n";
}
