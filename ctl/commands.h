// The commands of the companion tool, each run with its parsed options and
// returning the exit status.
#ifndef QUILLON_CTL_COMMANDS_H_
#define QUILLON_CTL_COMMANDS_H_

#include <string>

// Holds what the command line gives each command as a plain struct, and declares the Run function
// that takes it by const reference and returns an int. A field that is not set keeps the default
// written beside it; file has none and starts empty. Formats, Sec and Exp travel as text, so
// nothing in these types limits them to valid values.
struct ExportOptions {
  std::string file;
  std::string format = "text";
  std::string encoding = "CP437";
};

struct FindOptions {
  std::string file;
  std::string name;
  std::string format = "text";
  std::string encoding = "CP437";
};

struct CheckOptions {
  std::string file;
  std::string encoding = "CP437";
};

struct RepairOptions {
  std::string file;
  bool dry_run = false;
  std::string backup_suffix;
  std::string encoding = "CP437";
};

struct ImportOptions {
  std::string file;
  std::string source = "-";
  std::string format = "csv";
  std::string encoding = "CP437";
  bool skip_bad = false;
};

struct AddOptions {
  std::string file;
  std::string real;
  std::string alias;
  // sec and exp start empty and have no flag beside them as in UpdateOptions, so an empty value
  // looks like none.
  std::string sec;
  std::string exp;
  std::string encoding = "CP437";
};

struct DeleteOptions {
  std::string file;
  std::string name;
  std::string encoding = "CP437";
};

struct UpdateOptions {
  std::string file;
  std::string name;
  std::string real;  // each empty when not given
  std::string alias;
  std::string sec;
  std::string exp;
  // Tells a value given as empty from one not given, since the string is empty in both cases.
  bool real_given = false;
  bool alias_given = false;
  bool sec_given = false;
  bool exp_given = false;
  std::string encoding = "CP437";
};

int RunExport(const ExportOptions& options);
int RunFind(const FindOptions& options);
int RunCheck(const CheckOptions& options);
int RunRepair(const RepairOptions& options);
int RunImport(const ImportOptions& options);
int RunAdd(const AddOptions& options);
int RunDelete(const DeleteOptions& options);
int RunUpdate(const UpdateOptions& options);

#endif  // QUILLON_CTL_COMMANDS_H_
