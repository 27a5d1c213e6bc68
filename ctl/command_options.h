// Each command's options on its subcommand of the command line (CLI11),
// read into their types where they are given: a format into RecordFormat,
// update's values into one optional each, repair's journal flags into
// UnfitJournal. Every command takes FILE and --encoding besides.
#ifndef QUILLON_CTL_COMMAND_OPTIONS_H_
#define QUILLON_CTL_COMMAND_OPTIONS_H_

#include <CLI/CLI.hpp>

#include "ctl/tool.h"

void AddFileOptions(CLI::App* command, FileOptions* options);

void AddExportOptions(CLI::App* command, ExportOptions* options);
void AddFindOptions(CLI::App* command, FindOptions* options);
void AddCheckOptions(CLI::App* command, CheckOptions* options);
void AddRepairOptions(CLI::App* command, RepairOptions* options);
void AddImportOptions(CLI::App* command, ImportOptions* options);
void AddAddOptions(CLI::App* command, AddOptions* options);
void AddDeleteOptions(CLI::App* command, DeleteOptions* options);
void AddUpdateOptions(CLI::App* command, UpdateOptions* options);
void AddEditOptions(CLI::App* command, EditOptions* options);
void AddEnsureOptions(CLI::App* command, EnsureOptions* options);
void AddApplyOptions(CLI::App* command, ApplyOptions* options);

#endif  // QUILLON_CTL_COMMAND_OPTIONS_H_
