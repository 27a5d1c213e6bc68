// quillonctl: the alias data file for scripts and for repair. Its commands
// are the rows of one table: each names itself, says what it does, makes
// its options and runs. The command line is read with CLI11, whose help,
// usage lines and errors come from the table; the bash completion asks the
// help for the commands and their options.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ctl/ctl_support.h"
#include "ctl/text/new_records.h"
#include "ctl/tool.h"
#include "system/signals.h"

namespace {

constexpr char Version[] = "quillonctl 1.1";

struct ToolCommand {
  const char* Name;
  const char* Summary;
  // Adds the options the command takes beyond FILE and --encoding.
  void (*AddOptions)(CLI::App* command, ToolOptions* options);
  ExitStatus (*Run)(const ToolOptions& options);
};

// --format, one of formats, the first of them the default: read into its
// type here, where it is given, and checked by name.
void AddFormatOf(CLI::App* command, ToolOptions* options,
                 const std::vector<std::string>& formats, const char* help) {
  if (!ParseRecordFormat(formats[0], &options->format)) return;
  command
      ->add_option_function<std::string>(
          "--format",
          [options](const std::string& name) {
            static_cast<void>(ParseRecordFormat(name, &options->format));
          },
          help)
      ->check(CLI::IsMember(formats))
      ->type_name("FORMAT");
}

// The formats a reading writes.
void AddFormat(CLI::App* command, ToolOptions* options) {
  AddFormatOf(command, options, {"text", "csv", "json"},
              "text (default), csv or json");
}

// A value that may not be empty: an empty one is a usage error, never a
// value reset without a word.
CLI::Validator NotEmpty() {
  return CLI::Validator(
      [](const std::string& value) {
        return value.empty() ? std::string("may not be empty") : std::string();
      },
      "", "NotEmpty");
}

// Sec: a number from 0 to 255, by the rule every command's Sec keeps.
CLI::Validator SecValue() {
  return CLI::Validator(
      [](const std::string& value) {
        uint8_t sec = 0;
        if (value.empty()) return std::string("may not be empty");
        const FieldProblem problem = MakeSec(value, &sec);
        return problem.ok() ? std::string() : FieldFaultWords(problem);
      },
      "", "Sec");
}

// Exp: one character, as UTF-8 (or one byte).
CLI::Validator OneCharacter() {
  return CLI::Validator(
      [](const std::string& value) {
        const auto starts =
            std::count_if(value.begin(), value.end(), [](char c) {
              return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            });
        return starts == 1 ? std::string() : std::string("not one character");
      },
      "", "OneCharacter");
}

void AddName(CLI::App* command, ToolOptions* options, const char* what) {
  command->add_option("NAME", options->name, what)
      ->required()
      ->check(NotEmpty());
}

// A new user's names, REAL and ALIAS.
void AddNames(CLI::App* command, ToolOptions* options) {
  command->add_option("REAL", options->real, "the real name")
      ->required()
      ->check(NotEmpty());
  command->add_option("ALIAS", options->alias, "the alias")
      ->required()
      ->check(NotEmpty());
}

// A new user's values, --sec and --exp.
void AddValues(CLI::App* command, ToolOptions* options, const char* sec_help,
               const char* exp_help) {
  command->add_option("--sec", options->sec, sec_help)
      ->type_name("N")
      ->check(SecValue());
  command->add_option("--exp", options->exp, exp_help)
      ->type_name("C")
      ->check(OneCharacter());
}

// The users to read, SOURCE, and their --format.
void AddSource(CLI::App* command, ToolOptions* options, const std::string& what,
               const char* format_help) {
  options->source = "-";
  command->add_option("SOURCE", options->source,
                      what + ", - for standard input (the default)");
  AddFormatOf(command, options, {"csv", "json"}, format_help);
}

// How the source is read: its encoding and its CSV delimiter.
void AddSourceReading(CLI::App* command, ToolOptions* options) {
  command
      ->add_option("--source-encoding", options->source_encoding,
                   "the encoding of the source, as iconv names it "
                   "(default UTF-8)")
      ->type_name("NAME")
      ->check(NotEmpty());
  command
      ->add_option_function<std::string>(
          "--delimiter",
          [options](const std::string& value) {
            options->delimiter = value == "tab" ? '\t' : value[0];
          },
          "CSV: what parts the fields: , ; or tab (default: found "
          "from the header line)")
      ->type_name("C")
      ->check(CLI::IsMember({",", ";", "tab", "\t"}));
  command->add_flag("--all-errors", options->all_errors,
                    "list every bad row, not the first 20 and a count");
}

const ToolCommand ToolCommands[] = {
    {"export", "Write every record, in file order, to standard output.",
     AddFormat, RunExport},
    {"find", "Write the first record that carries NAME as real name or alias.",
     [](CLI::App* command, ToolOptions* options) {
       AddName(command, options, "the name, normalised as the editor does");
       AddFormat(command, options);
     },
     RunFind},
    {"check", "List everything the editor would not have left in the file.",
     [](CLI::App*, ToolOptions*) {}, RunCheck},
    {"repair", "Remove what an interrupted removal left and cut stray bytes.",
     [](CLI::App* command, ToolOptions* options) {
       command->add_flag("--dry-run", options->dry_run,
                         "say what would be done, change nothing");
       command
           ->add_option("--backup", options->backup_suffix,
                        "first copy the file to FILE followed by SUFFIX")
           ->type_name("SUFFIX")
           ->check(NotEmpty());
       CLI::Option* roll_back = command->add_flag(
           "--roll-back-journal", options->roll_back_journal,
           "roll back into the file a journal that names another file or "
           "another state of it");
       command
           ->add_flag("--discard-journal", options->discard_journal,
                      "remove such a journal instead")
           ->excludes(roll_back);
     },
     RunRepair},
    {"import",
     "Add users from CSV or JSON; one bad row and none are added, unless "
     "--skip-bad.",
     [](CLI::App* command, ToolOptions* options) {
       AddSource(command, options, "the rows to import",
                 "csv (default) or json");
       command->add_flag("--skip-bad", options->skip_bad,
                         "add the good rows and list the bad ones");
       AddSourceReading(command, options);
     },
     RunImport},
    {"add", "Add one user; print the record number it got.",
     [](CLI::App* command, ToolOptions* options) {
       AddNames(command, options);
       AddValues(command, options, "Sec, 0 to 255 (0)",
                 "Exp, one character (N)");
     },
     RunAdd},
    {"delete", "Remove the first record that carries NAME; print it.",
     [](CLI::App* command, ToolOptions* options) {
       AddName(command, options, "real name or alias");
       command->add_flag("--missing-ok", options->missing_ok,
                         "a name, or a file, that is not there is no error");
     },
     RunDelete},
    {"update",
     "Change the first record that carries NAME in place; print it before "
     "and after.",
     [](CLI::App* command, ToolOptions* options) {
       AddName(command, options, "real name or alias");
       command->add_option("--real", options->real, "the new real name")
           ->type_name("NEW")
           ->check(NotEmpty());
       command->add_option("--alias", options->alias, "the new alias")
           ->type_name("NEW")
           ->check(NotEmpty());
       command->add_option("--sec", options->sec, "the new Sec")
           ->type_name("N")
           ->check(SecValue());
       command->add_option("--exp", options->exp, "the new Exp")
           ->type_name("C")
           ->check(OneCharacter());
     },
     RunUpdate},
    {"edit",
     "Edit every record in a text editor; apply the result all or nothing.",
     [](CLI::App* command, ToolOptions* options) {
       AddFormatOf(command, options, {"text", "csv"},
                   "text (default) or csv, the export's");
       command->add_flag("--lock", options->lock,
                         "hold the file's lock while the editor runs; busy "
                         "is an error");
       command->add_flag("--yes", options->yes,
                         "allow an edit that deletes more than half the "
                         "records");
       command->add_flag("--dry-run", options->dry_run,
                         "say what the edit would do, apply nothing");
       command->add_flag("-v,--verbose", options->verbose,
                         "list each record the edit changes, adds or deletes");
       command
           ->add_option("--resume", options->resume,
                        "take up TEXT, kept from an earlier edit of FILE")
           ->type_name("TEXT")
           ->check(NotEmpty());
     },
     RunEdit},
    {"ensure",
     "Make the record of REAL and ALIAS hold the values given: add it, "
     "update it, or leave it.",
     [](CLI::App* command, ToolOptions* options) {
       AddNames(command, options);
       AddValues(command, options,
                 "Sec, 0 to 255 (a new record's 0; else kept)",
                 "Exp, one character (a new record's N; else kept)");
       AddFormatOf(command, options, {"text", "json"},
                   "text (default) or json");
       command->add_flag("--dry-run", options->dry_run,
                         "say what would be done, change nothing");
     },
     RunEnsure},
    {"apply",
     "Make the file hold the users of SOURCE, as import reads it, and with "
     "--prune no other.",
     [](CLI::App* command, ToolOptions* options) {
       AddSource(command, options, "the users",
                 "the source's: csv (default) or json");
       command->add_flag("--prune", options->prune,
                         "delete every record that is not a user of SOURCE");
       command->add_flag("--dry-run", options->dry_run,
                         "list what would be added (+), updated (~) and "
                         "deleted (-); write nothing");
       AddSourceReading(command, options);
     },
     RunApply},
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

// The options every command takes: the file and its code page.
void AddCommonOptions(CLI::App* command, ToolOptions* options) {
  command->add_option("FILE", options->file, "the data file")
      ->required()
      ->check(NotEmpty());
  command
      ->add_option("--encoding", options->encoding,
                   "code page of the names in the file, as iconv names it, "
                   "or raw (default CP437)")
      ->type_name("NAME")
      ->check(NotEmpty());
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
    std::cerr << "quillonctl: " << error.what() << "\n"
              << UsageLine(at) << "\n";
    *ended = ExitStatus::Usage;
    return false;
  }
  return true;
}

// Which of the options update takes were given at all.
void NoteGivenValues(const CLI::App* parsed, ToolOptions* options) {
  auto given = [parsed](const char* name) {
    const CLI::Option* option = parsed->get_option_no_throw(name);
    return option != nullptr && option->count() > 0;
  };
  options->real_given = given("--real");
  options->alias_given = given("--alias");
  options->sec_given = given("--sec");
  options->exp_given = given("--exp");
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
  ToolOptions options;
  std::vector<std::pair<const ToolCommand*, CLI::App*>> commands;
  for (const ToolCommand& row : ToolCommands) {
    CLI::App* command = app.add_subcommand(row.Name, row.Summary);
    command->formatter(app.get_formatter());
    command->footer(app.get_footer());
    if (!named || first == row.Name) {
      AddCommonOptions(command, &options);
      row.AddOptions(command, &options);
    }
    commands.push_back({&row, command});
  }

  if (!named && !first.empty() && first[0] != '-') {
    std::cerr << "quillonctl: " << UnknownCommand(first) << "\n"
              << UsageLine(&app) << "\n";
    return ExitStatus::Usage;
  }
  ExitStatus ended = ExitStatus::Done;
  if (!ParseCommandLine(app, argc, argv, &ended)) return ended;
  const ToolCommand* chosen = nullptr;
  const CLI::App* parsed = nullptr;
  for (const auto& entry : commands) {
    if (entry.second->parsed()) {
      chosen = entry.first;
      parsed = entry.second;
    }
  }
  NoteGivenValues(parsed, &options);
  return chosen->Run(options);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return static_cast<int>(RunTool(argc, argv));
  } catch (const std::bad_alloc&) {
    std::cerr << "quillonctl: out of memory\n";
    return static_cast<int>(ExitStatus::FileError);
  } catch (const std::exception& error) {
    std::cerr << "quillonctl: " << error.what() << "\n";
    return static_cast<int>(ExitStatus::FileError);
  }
}
