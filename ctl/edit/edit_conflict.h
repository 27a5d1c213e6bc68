// An edit re-applied to the file as another program left it meanwhile,
// record by record: a record is known again by its real name (or, renamed,
// its alias). What only the edit changed, added or deleted is carried over;
// what only the other program changed, added or deleted stays as it now
// is; a record both changed, or one deleted on one side and changed on the
// other, is a conflict, shown to the operator with #! CONFLICT lines. The
// edit's order of the records is not carried over: the file's is kept.
#ifndef QUILLON_CTL_EDIT_EDIT_CONFLICT_H_
#define QUILLON_CTL_EDIT_EDIT_CONFLICT_H_

#include <string>
#include <vector>

#include "ctl/edit/edit_text.h"
#include "ctl/text/code_page.h"

// The text of the edit of the base_count records base, which made edited,
// re-applied to the now_count records now of file; conflicts receives how
// many records conflict.
std::string MergeEdit(EditFormat format, const CodePage& page,
                      const std::string& file, const AliasRecord* base,
                      size_t base_count, const EditResult& edited,
                      const AliasRecord* now, size_t now_count,
                      size_t* conflicts);

#endif  // QUILLON_CTL_EDIT_EDIT_CONFLICT_H_
