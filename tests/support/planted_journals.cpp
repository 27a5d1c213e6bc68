// Journals planted by hand.
#include "support/planted_journals.h"

#include <cstring>

#include "datafile/journal_format.h"

std::string HeaderBytes(const JournalHeader& header) {
  unsigned char bytes[JournalHeaderBytes];
  EncodeHeader(header, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

std::string JournalOf(const char (&magic)[8], uint64_t inode, int64_t length,
                      int64_t goes_to, int64_t offset,
                      const std::string& body) {
  JournalHeader header = {};
  memcpy(header.Magic, magic, sizeof(header.Magic));
  header.Inode = inode;
  header.Length = length;
  header.GoesTo = goes_to;
  header.Offset = offset;
  header.Count = static_cast<int64_t>(body.size());
  JournalDigest digest(header);
  digest.Add(body.data(), body.size());
  header.Checksum = digest.Value();
  return HeaderBytes(header) + body;
}

std::string MakeJournal(uint64_t inode, int64_t length, int64_t goes_to,
                        int64_t offset, const std::string& old_bytes) {
  return JournalOf(JournalMagic, inode, length, goes_to, offset, old_bytes);
}

std::string MakePiecesJournal(
    uint64_t inode, int64_t length, int64_t goes_to,
    const std::vector<std::pair<int64_t, std::string>>& pieces) {
  std::string body;
  for (const auto& piece : pieces) {
    const JournalPiece head = {piece.first,
                               static_cast<int64_t>(piece.second.size())};
    unsigned char bytes[JournalPieceBytes];
    EncodePiece(head, bytes);
    body += std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes)) +
            piece.second;
  }
  return JournalOf(JournalPiecesMagic, inode, length, goes_to,
                   pieces.empty() ? 0 : pieces.front().first, body);
}

AliasRecord EvilRecord() { return MakeRecord("EVIL", "BACKDOOR", 255); }
