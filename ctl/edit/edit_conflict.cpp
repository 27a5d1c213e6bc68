// The re-application of an edit to the file as it is now.
#include "ctl/edit/edit_conflict.h"

#include <cstring>
#include <unordered_map>

namespace {

std::string Key(const ShortString& name) {
  return std::string(reinterpret_cast<const char*>(name.Chars), name.Length);
}

bool SameRecord(const AliasRecord& a, const AliasRecord& b) {
  return memcmp(&a, &b, sizeof(a)) == 0;
}

constexpr size_t None = static_cast<size_t>(-1);

// One re-application: which record of the file as read (base) each record
// of the file as it is now stands for, found by its names, and which line
// of the edit each record as read went to; then the text, record by
// record of now, with what the edit changed of those it can, and the
// conflicts marked.
class Merge {
 public:
  Merge(EditFormat format, const CodePage& page, const AliasRecord* base,
        size_t base_count, const EditResult& edited, const AliasRecord* now,
        size_t now_count)
      : format_(format),
        page_(page),
        base_(base),
        base_count_(base_count),
        edited_(edited),
        now_(now),
        now_count_(now_count),
        end_(format == EditFormat::Csv ? "\r\n" : "\n") {
    MatchRecords();
    edited_of_base_.assign(base_count_, None);
    for (size_t k = 0; k < edited_.Lines.size(); ++k) {
      if (edited_.Lines[k].From > 0) {
        edited_of_base_[static_cast<size_t>(edited_.Lines[k].From - 1)] = k;
      }
    }
  }

  std::string Text(const std::string& file, size_t* conflicts) {
    AppendEditHeader(format_, file, now_count_, &text_);
    for (size_t j = 0; j < now_count_; ++j) AppendNow(j);
    for (size_t i = 0; i < base_count_; ++i) AppendDeletedMeanwhile(i);
    for (size_t k = 0; k < edited_.Lines.size(); ++k) {
      if (edited_.Lines[k].From == 0) Line(Ours(k), 0);
    }
    *conflicts = conflicts_;
    return text_;
  }

 private:
  // Each record of now by its names, and each record read matched to the
  // first of now that carries its real name, or else its alias.
  void MatchRecords() {
    std::unordered_map<std::string, size_t> by_real;
    std::unordered_map<std::string, size_t> by_alias;
    for (size_t j = 0; j < now_count_; ++j) {
      if (now_[j].RealName.Length > 0)
        by_real.emplace(Key(now_[j].RealName), j);
      if (now_[j].Alias.Length > 0) by_alias.emplace(Key(now_[j].Alias), j);
    }
    base_of_now_.assign(now_count_, None);
    now_of_base_.assign(base_count_, None);
    for (size_t i = 0; i < base_count_; ++i) {
      auto found = by_real.find(Key(base_[i].RealName));
      if (found == by_real.end() || base_[i].RealName.Length == 0) {
        found = by_alias.find(Key(base_[i].Alias));
        if (found == by_alias.end() || base_[i].Alias.Length == 0) continue;
      }
      if (base_of_now_[found->second] != None) continue;
      base_of_now_[found->second] = i;
      now_of_base_[i] = found->second;
    }
  }

  // The line of record j of now: as it is, as the edit made it, or both
  // under a conflict note.
  void AppendNow(size_t j) {
    const RecordNo number = static_cast<RecordNo>(j + 1);
    const size_t i = base_of_now_[j];
    if (i == None) {
      Line(now_[j], number);  // added meanwhile
      return;
    }
    const bool theirs = !SameRecord(now_[j], base_[i]);
    const size_t k = edited_of_base_[i];
    if (k == None) {
      if (!theirs) return;  // deleted by the edit alone
      Conflict(
          "deleted in this edit, changed in the file meanwhile; delete the "
          "line again to delete it");
      Line(now_[j], number);
      return;
    }
    const AliasRecord& ours = Ours(k);
    if (SameRecord(ours, base_[i])) {
      Line(now_[j], number);
    } else if (!theirs) {
      Line(ours, number);
    } else {
      Conflict(
          "changed in this edit and in the file meanwhile, where it is now:");
      text_ += "#! ";
      Line(now_[j], number);
      Line(ours, number);
    }
  }

  // A record the edit changed that is no longer in the file: added again,
  // under a conflict note.
  void AppendDeletedMeanwhile(size_t i) {
    const size_t k = edited_of_base_[i];
    if (now_of_base_[i] != None || k == None || SameRecord(Ours(k), base_[i])) {
      return;
    }
    Conflict(
        "changed in this edit, deleted from the file meanwhile; as + it is "
        "added again");
    Line(Ours(k), 0);
  }

  const AliasRecord& Ours(size_t k) const { return edited_.RecordAt(k, base_); }

  void Line(const AliasRecord& record, RecordNo number) {
    AppendEditLine(format_, page_, record, number, &text_);
  }

  // The notes end as the format's lines do.
  void Conflict(const char* why) {
    ++conflicts_;
    text_ += std::string("#! CONFLICT: ") + why + end_;
  }

  const EditFormat format_;
  const CodePage& page_;
  const AliasRecord* const base_;
  const size_t base_count_;
  const EditResult& edited_;
  const AliasRecord* const now_;
  const size_t now_count_;
  const char* const end_;
  std::vector<size_t> base_of_now_;
  std::vector<size_t> now_of_base_;
  std::vector<size_t> edited_of_base_;
  std::string text_;
  size_t conflicts_ = 0;
};

}  // namespace

std::string MergeEdit(EditFormat format, const CodePage& page,
                      const std::string& file, const AliasRecord* base,
                      size_t base_count, const EditResult& edited,
                      const AliasRecord* now, size_t now_count,
                      size_t* conflicts) {
  Merge merge(format, page, base, base_count, edited, now, now_count);
  return merge.Text(file, conflicts);
}
