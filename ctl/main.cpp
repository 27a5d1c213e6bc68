// quillonctl: the alias data file for scripts and for repair. The command
// line is read with CLI11; each command runs with its options and its
// status is the program's.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "ctl/commands.h"
#include "ctl/ctl_support.h"
#include "system/signals.h"

namespace {

constexpr char Version[] = "quillonctl 1.1";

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

// The first line of an app's help: its usage.
std::string UsageLine(const CLI::App* app) {
  std::string help =
      app->get_parent() == nullptr ? app->help() : app->help("quillonctl");
  return help.substr(0, help.find('\n'));
}

void AddEncoding(CLI::App* command, std::string* encoding) {
  command
      ->add_option("--encoding", *encoding,
                   "code page of the names in the file, as iconv names it, "
                   "or raw (default CP437)")
      ->type_name("NAME");
}

void AddFormat(CLI::App* command, std::string* format) {
  command->add_option("--format", *format, "text (default), csv or json")
      ->check(CLI::IsMember({"text", "csv", "json"}))
      ->type_name("FORMAT");
}

int RunTool(int argc, char** argv) {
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
  const char* const names[] = {"export", "find", "check",  "repair",
                               "import", "add",  "delete", "update"};
  const std::string first = argc > 1 ? argv[1] : "";
  const bool named =
      std::find(std::begin(names), std::end(names), first) != std::end(names);
  auto wanted = [&](const char* name) { return !named || first == name; };

  ExportOptions export_options;
  CLI::App* export_command = app.add_subcommand(
      "export", "Write every record, in file order, to standard output.");
  if (wanted("export")) {
    export_command->add_option("FILE", export_options.file, "the data file")
        ->required();
    AddFormat(export_command, &export_options.format);
    AddEncoding(export_command, &export_options.encoding);
  }

  FindOptions find_options;
  CLI::App* find_command = app.add_subcommand(
      "find",
      "Write the first record that carries NAME as real name or alias.");
  if (wanted("find")) {
    find_command->add_option("FILE", find_options.file, "the data file")
        ->required();
    find_command
        ->add_option("NAME", find_options.name,
                     "the name, normalised as the editor does")
        ->required();
    AddFormat(find_command, &find_options.format);
    AddEncoding(find_command, &find_options.encoding);
  }

  CheckOptions check_options;
  CLI::App* check_command = app.add_subcommand(
      "check", "List everything the editor would not have left in the file.");
  if (wanted("check")) {
    check_command->add_option("FILE", check_options.file, "the data file")
        ->required();
    AddEncoding(check_command, &check_options.encoding);
  }

  RepairOptions repair_options;
  CLI::App* repair_command = app.add_subcommand(
      "repair", "Remove what an interrupted removal left and cut stray bytes.");
  if (wanted("repair")) {
    repair_command->add_option("FILE", repair_options.file, "the data file")
        ->required();
    repair_command->add_flag("--dry-run", repair_options.dry_run,
                             "say what would be done, change nothing");
    repair_command
        ->add_option("--backup", repair_options.backup_suffix,
                     "first copy the file to FILE followed by SUFFIX")
        ->type_name("SUFFIX");
    AddEncoding(repair_command, &repair_options.encoding);
  }

  ImportOptions import_options;
  CLI::App* import_command = app.add_subcommand(
      "import", "Add users from CSV or JSON Lines, all or nothing.");
  if (wanted("import")) {
    import_command->add_option("FILE", import_options.file, "the data file")
        ->required();
    import_command->add_option("SOURCE", import_options.source,
                               "the rows to import, - for standard input "
                               "(the default)");
    import_command
        ->add_option("--format", import_options.format, "csv (default) or json")
        ->check(CLI::IsMember({"csv", "json"}))
        ->type_name("FORMAT");
    import_command->add_flag("--skip-bad", import_options.skip_bad,
                             "add the good rows and list the bad ones");
    AddEncoding(import_command, &import_options.encoding);
  }

  AddOptions add_options;
  CLI::App* add_command = app.add_subcommand(
      "add", "Add one user; print the record number it got.");
  if (wanted("add")) {
    add_command->add_option("FILE", add_options.file, "the data file")
        ->required();
    add_command->add_option("REAL", add_options.real, "the real name")
        ->required();
    add_command->add_option("ALIAS", add_options.alias, "the alias")
        ->required();
    add_command->add_option("--sec", add_options.sec, "Sec, 0 to 255 (0)")
        ->type_name("N");
    add_command->add_option("--exp", add_options.exp, "Exp, one character (N)")
        ->type_name("C");
    AddEncoding(add_command, &add_options.encoding);
  }

  DeleteOptions delete_options;
  CLI::App* delete_command = app.add_subcommand(
      "delete", "Remove the first record that carries NAME; print it.");
  if (wanted("delete")) {
    delete_command->add_option("FILE", delete_options.file, "the data file")
        ->required();
    delete_command
        ->add_option("NAME", delete_options.name, "real name or alias")
        ->required();
    AddEncoding(delete_command, &delete_options.encoding);
  }

  UpdateOptions update_options;
  CLI::App* update_command = app.add_subcommand(
      "update",
      "Change the first record that carries NAME in place; print it before "
      "and after.");
  if (wanted("update")) {
    update_command->add_option("FILE", update_options.file, "the data file")
        ->required();
    update_command
        ->add_option("NAME", update_options.name, "real name or alias")
        ->required();
    update_command
        ->add_option("--real", update_options.real, "the new real name")
        ->type_name("NEW");
    update_command->add_option("--alias", update_options.alias, "the new alias")
        ->type_name("NEW");
    update_command->add_option("--sec", update_options.sec, "the new Sec")
        ->type_name("N");
    update_command->add_option("--exp", update_options.exp, "the new Exp")
        ->type_name("C");
    AddEncoding(update_command, &update_options.encoding);
  }

  for (CLI::App* command :
       {export_command, find_command, check_command, repair_command,
        import_command, add_command, delete_command, update_command}) {
    command->formatter(app.get_formatter());
    command->footer(app.get_footer());
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForVersion&) {
    std::cout << Version << "\n";
    return StatusDone;
  } catch (const CLI::ParseError& error) {
    // The command the error belongs to, for its usage line.
    const CLI::App* at = &app;
    for (const CLI::App* command : app.get_subcommands()) at = command;
    std::cerr << "quillonctl: " << error.what() << "\n"
              << UsageLine(at) << "\n";
    return StatusUsage;
  }
  if (export_command->parsed()) return RunExport(export_options);
  if (find_command->parsed()) return RunFind(find_options);
  if (check_command->parsed()) return RunCheck(check_options);
  if (repair_command->parsed()) return RunRepair(repair_options);
  if (import_command->parsed()) return RunImport(import_options);
  if (add_command->parsed()) return RunAdd(add_options);
  if (delete_command->parsed()) return RunDelete(delete_options);
  update_options.real_given = update_command->count("--real") > 0;
  update_options.alias_given = update_command->count("--alias") > 0;
  update_options.sec_given = update_command->count("--sec") > 0;
  update_options.exp_given = update_command->count("--exp") > 0;
  return RunUpdate(update_options);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return RunTool(argc, argv);
  } catch (const std::exception& error) {
    // Only running out of memory can get here.
    Complain("quillonctl", error.what());
    return StatusFileError;
  }
}
