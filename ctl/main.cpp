// quillonctl: the alias data file for scripts and for repair. Its commands
// are the rows of one table: each names itself, says what it does, makes
// its options and runs. The command line is read with CLI11, whose help,
// usage lines and errors come from the table; the bash completion asks the
// help for the commands and their options.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ctl/command_options.h"
#include "ctl/ctl_support.h"
#include "ctl/tool.h"
#include "system/signals.h"

namespace {

constexpr char Version[] = "quillonctl 1.1";

struct ToolCommand {
  const char* Name;
  const char* Summary;
  // Adds the command's options to command, kept in options of its own, and
  // returns what runs the command with them once they are parsed.
  std::function<ExitStatus()> (*Attach)(CLI::App* command);
};

// The Attach of a command of options Options, made by Add and run by Run.
template <typename Options, void (*Add)(CLI::App*, Options*),
          ExitStatus (*Run)(const Options&)>
std::function<ExitStatus()> Attach(CLI::App* command) {
  auto options = std::make_shared<Options>();
  AddFileOptions(command, options.get());
  Add(command, options.get());
  return [options] { return Run(*options); };
}

const ToolCommand ToolCommands[] = {
    {"export", "Write every record, in file order, to standard output.",
     Attach<ExportOptions, AddExportOptions, RunExport>},
    {"find", "Write the first record that carries NAME as real name or alias.",
     Attach<FindOptions, AddFindOptions, RunFind>},
    {"check", "List everything the editor would not have left in the file.",
     Attach<CheckOptions, AddCheckOptions, RunCheck>},
    {"repair", "Remove what an interrupted removal left and cut stray bytes.",
     Attach<RepairOptions, AddRepairOptions, RunRepair>},
    {"import",
     "Add users from CSV or JSON; one bad row and none are added, unless "
     "--skip-bad.",
     Attach<ImportOptions, AddImportOptions, RunImport>},
    {"add", "Add one user; print the record number it got.",
     Attach<AddOptions, AddAddOptions, RunAdd>},
    {"delete", "Remove the first record that carries NAME; print it.",
     Attach<DeleteOptions, AddDeleteOptions, RunDelete>},
    {"update",
     "Change the first record that carries NAME in place; print it before "
     "and after.",
     Attach<UpdateOptions, AddUpdateOptions, RunUpdate>},
    {"edit",
     "Edit every record in a text editor; apply the result all or nothing.",
     Attach<EditOptions, AddEditOptions, RunEdit>},
    {"ensure",
     "Make the record of REAL and ALIAS hold the values given: add it, "
     "update it, or leave it.",
     Attach<EnsureOptions, AddEnsureOptions, RunEnsure>},
    {"apply",
     "Make the file hold the users of SOURCE, as import reads it, and with "
     "--prune no other.",
     Attach<ApplyOptions, AddApplyOptions, RunApply>},
};

// Help that begins with the usage line, so that its first line is the one a
// usage error repeats.
class UsageFirst : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override {
    if (mode == CLI::AppFormatMode::Sub) return make_expanded(app);
    std::stringstream out;
    out << make_usage(app, name) << make_description(app)
        << make_positionals(app) << make_groups(app, mode)
        << make_subcommands(app, mode) << '\n'
        << make_footer(app);
    return out.str();
  }
};

// How many letters must change to make a into b (Levenshtein).
size_t Distance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                         diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Says that word names no command: the nearest one when it is a slip of
// two letters or fewer, else all of them.
std::string UnknownCommand(const std::string& word) {
  const ToolCommand* nearest = &ToolCommands[0];
  std::string all;
  for (const ToolCommand& row : ToolCommands) {
    if (Distance(word, row.Name) < Distance(word, nearest->Name)) {
      nearest = &row;
    }
    all += all.empty() ? "" : ", ";
    all += row.Name;
  }
  if (Distance(word, nearest->Name) <= 2) {
    return "unknown command '" + word + "'; did you mean '" + nearest->Name +
           "'?";
  }
  return "unknown command '" + word + "'; the commands are " + all;
}

// The first line of an app's help: its usage.
std::string UsageLine(const CLI::App* app) {
  std::string help =
      app->get_parent() == nullptr ? app->help() : app->help("quillonctl");
  return help.substr(0, help.find('\n'));
}

// Parses the command line into app; false, with the status the tool ends
// with, when it asked for help or the version or was wrong.
bool ParseCommandLine(CLI::App& app, int argc, char** argv, ExitStatus* ended) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    app.exit(help);  // prints the help, whose status is 0
    *ended = ExitStatus::Done;
    return false;
  } catch (const CLI::CallForVersion&) {
    std::cout << Version << "\n";
    *ended = ExitStatus::Done;
    return false;
  } catch (const CLI::ParseError& error) {
    // The command the error belongs to, for its usage line.
    const CLI::App* at = &app;
    for (const CLI::App* command : app.get_subcommands()) at = command;
    ComplainLine(error.what());
    std::cerr << UsageLine(at) << "\n";
    *ended = ExitStatus::Usage;
    return false;
  }
  return true;
}

ExitStatus RunTool(int argc, char** argv) {
  PrepareToolStreams();
  IgnoreFileSizeSignal();
  CLI::App app("Reads, checks, mends and changes the Veltrane alias data file.",
               "quillonctl");
  app.formatter(std::make_shared<UsageFirst>());
  app.set_version_flag("--version", Version, "print the version and exit");
  app.require_subcommand(1);
  app.footer(
      "Status: 0 done, 1 not found or findings, 2 usage, 3 the file could "
      "not be opened, read or written.\nSee quillonctl(1) and quillon(1).");

  // Every command is there by its name and purpose, for the help and for
  // the errors, but only the one named first on the command line gets its
  // options: making them all took as long as the rest of the command
  // line's work. When no command is named first, all get them.
  const std::string first = argc > 1 ? argv[1] : "";
  bool named = false;
  for (const ToolCommand& row : ToolCommands)
    named = named || first == row.Name;
  std::vector<std::pair<std::function<ExitStatus()>, CLI::App*>> commands;
  for (const ToolCommand& row : ToolCommands) {
    CLI::App* command = app.add_subcommand(row.Name, row.Summary);
    command->formatter(app.get_formatter());
    command->footer(app.get_footer());
    std::function<ExitStatus()> run;
    if (!named || first == row.Name) run = row.Attach(command);
    commands.push_back({run, command});
  }

  if (!named && !first.empty() && first[0] != '-') {
    ComplainLine(UnknownCommand(first));
    std::cerr << UsageLine(&app) << "\n";
    return ExitStatus::Usage;
  }
  ExitStatus ended = ExitStatus::Done;
  if (!ParseCommandLine(app, argc, argv, &ended)) return ended;
  for (const auto& entry : commands) {
    if (entry.second->parsed()) return entry.first();
  }
  return ExitStatus::Usage;  // require_subcommand(1) leaves none unparsed
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return static_cast<int>(RunTool(argc, argv));
  } catch (const std::bad_alloc&) {
    std::cerr << "quillonctl: out of memory\n";
    return static_cast<int>(ExitStatus::FileError);
  } catch (const std::exception& error) {
    ComplainLine(error.what());
    return static_cast<int>(ExitStatus::FileError);
  }
}
