// Journals made by hand, as another user could plant them beside the data
// file: whole, their checksum right, of the forms without digests, which
// a change of several steps still writes and which fit by the file's
// lengths and the record before their bytes alone.
#ifndef QUILLON_TESTS_SUPPORT_PLANTED_JOURNALS_H_
#define QUILLON_TESTS_SUPPORT_PLANTED_JOURNALS_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "datafile/journal_codec.h"
#include "support/test_support.h"

// A whole journal of either form, magic's: its header, then body.
// A header's bytes, as the journal's codec lays them out.
std::string HeaderBytes(const JournalHeader& header);

std::string JournalOf(const char (&magic)[8], uint64_t inode, int64_t length,
                      int64_t goes_to, int64_t offset, const std::string& body);

// The old bytes at offset of a file length long that the change leaves
// goes_to long.
std::string MakeJournal(uint64_t inode, int64_t length, int64_t goes_to,
                        int64_t offset, const std::string& old_bytes);

// A whole journal of pieces, each old bytes at its offset; its offset is
// the first piece's.
std::string MakePiecesJournal(
    uint64_t inode, int64_t length, int64_t goes_to,
    const std::vector<std::pair<int64_t, std::string>>& pieces);

// The record another user's planted journal would put in record 1: EVIL,
// alias BACKDOOR, Sec 255.
AliasRecord EvilRecord();

#endif  // QUILLON_TESTS_SUPPORT_PLANTED_JOURNALS_H_
