// The commands of the companion tool, each run with its parsed options and
// returning the exit status.
#ifndef QUILLON_CTL_COMMANDS_H_
#define QUILLON_CTL_COMMANDS_H_

#include <string>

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

int RunExport(const ExportOptions& options);
int RunFind(const FindOptions& options);
int RunCheck(const CheckOptions& options);
int RunRepair(const RepairOptions& options);

#endif  // QUILLON_CTL_COMMANDS_H_
