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

}  // namespace

std::string MergeEdit(EditFormat format, const CodePage& page,
                      const std::string& file, const AliasRecord* base,
                      size_t base_count, const EditResult& edited,
                      const AliasRecord* now, size_t now_count,
                      size_t* conflicts) {
  *conflicts = 0;
  // Each record of now by its names.
  std::unordered_map<std::string, size_t> by_real;
  std::unordered_map<std::string, size_t> by_alias;
  for (size_t j = 0; j < now_count; ++j) {
    if (now[j].RealName.Length > 0) by_real.emplace(Key(now[j].RealName), j);
    if (now[j].Alias.Length > 0) by_alias.emplace(Key(now[j].Alias), j);
  }
  constexpr size_t None = static_cast<size_t>(-1);
  std::vector<size_t> base_of_now(now_count, None);
  std::vector<size_t> now_of_base(base_count, None);
  for (size_t i = 0; i < base_count; ++i) {
    auto found = by_real.find(Key(base[i].RealName));
    if (found == by_real.end() || base[i].RealName.Length == 0) {
      found = by_alias.find(Key(base[i].Alias));
      if (found == by_alias.end() || base[i].Alias.Length == 0) continue;
    }
    if (base_of_now[found->second] != None) continue;
    base_of_now[found->second] = i;
    now_of_base[i] = found->second;
  }
  std::vector<size_t> edited_of_base(base_count, None);
  for (size_t k = 0; k < edited.Lines.size(); ++k) {
    if (edited.Lines[k].From > 0) {
      edited_of_base[static_cast<size_t>(edited.Lines[k].From - 1)] = k;
    }
  }
  const auto ours_of = [&](size_t k) -> const AliasRecord& {
    return edited.RecordAt(k, base);
  };

  // The notes end as the format's lines do.
  const std::string end = format == EditFormat::Csv ? "\r\n" : "\n";
  std::string text;
  AppendEditHeader(format, file, now_count, &text);
  const auto line = [&](const AliasRecord& record, RecordNo number) {
    AppendEditLine(format, page, record, number, &text);
  };
  for (size_t j = 0; j < now_count; ++j) {
    const RecordNo number = static_cast<RecordNo>(j + 1);
    const size_t i = base_of_now[j];
    if (i == None) {
      line(now[j], number);  // added meanwhile
      continue;
    }
    const bool theirs = !SameRecord(now[j], base[i]);
    const size_t k = edited_of_base[i];
    if (k == None) {
      if (!theirs) continue;  // deleted by the edit alone
      ++*conflicts;
      text +=
          "#! CONFLICT: deleted in this edit, changed in the file "
          "meanwhile; delete the line again to delete it" +
          end;
      line(now[j], number);
      continue;
    }
    const AliasRecord& ours = ours_of(k);
    if (SameRecord(ours, base[i])) {
      line(now[j], number);
    } else if (!theirs) {
      line(ours, number);
    } else {
      ++*conflicts;
      text +=
          "#! CONFLICT: changed in this edit and in the file meanwhile, "
          "where it is now:" +
          end + "#! ";
      line(now[j], number);
      line(ours, number);
    }
  }
  for (size_t i = 0; i < base_count; ++i) {
    const size_t k = edited_of_base[i];
    if (now_of_base[i] != None || k == None ||
        SameRecord(ours_of(k), base[i])) {
      continue;
    }
    ++*conflicts;
    text +=
        "#! CONFLICT: changed in this edit, deleted from the file "
        "meanwhile; as + it is added again" +
        end;
    line(ours_of(k), 0);
  }
  for (size_t k = 0; k < edited.Lines.size(); ++k) {
    if (edited.Lines[k].From == 0) line(ours_of(k), 0);
  }
  return text;
}
