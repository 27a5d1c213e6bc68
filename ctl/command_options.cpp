// The options of each command (command_options.h).
#include "ctl/command_options.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ctl/text/new_records.h"

namespace {

// --format, one of formats, the first of them the default: read into its
// type here, where it is given, and checked by name.
void AddFormatOf(CLI::App* command, RecordFormat* format,
                 const std::vector<std::string>& formats, const char* help) {
  // The default is stored now, while the options are declared, since the callback below runs only
  // when --format is given. If the first name is no known format, the option is not added at all.
  if (!ParseRecordFormat(formats[0], format)) return;
  // The callback keeps the pointer format and runs at parsing, so the options it points into must
  // live until the command line has been read.
  command
      ->add_option_function<std::string>(
          "--format",
          [format](const std::string& name) {
            // The result can be dropped: CLI11 runs the IsMember check before the callback, so
            // only a listed name gets here.
            static_cast<void>(ParseRecordFormat(name, format));
          },
          help)
      ->check(CLI::IsMember(formats))
      ->type_name("FORMAT");
}

// The formats a reading writes.
void AddFormat(CLI::App* command, RecordFormat* format) {
  AddFormatOf(command, format, {"text", "csv", "json"},
              "text (default), csv or json");
}

// A value that may not be empty: an empty one is a usage error, never a
// value reset without a word.
CLI::Validator NotEmpty() {
  // A CLI11 validator answers with an empty string to accept a value; other text is the error
  // shown.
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
        // Only the verdict matters here. The number MakeSec works out lands in this local and is
        // dropped.
        uint8_t sec = 0;
        // Told apart before MakeSec, so that an empty value gets the same words as in NotEmpty.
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
        // Counts the bytes that begin a character, which in UTF-8 are those not of the form
        // 10xxxxxx. For é, the bytes C3 A9, C3 counts and A9 does not, which makes one. An e
        // followed by a combining accent, 65 CC 81, makes two and is refused, and so is an empty
        // value with none.
        const auto starts =
            std::count_if(value.begin(), value.end(), [](char c) {
              return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            });
        return starts == 1 ? std::string() : std::string("not one character");
      },
      "", "OneCharacter");
}

void AddName(CLI::App* command, std::string* name, const char* what) {
  // Without leading dashes the name makes a positional argument in CLI11.
  command->add_option("NAME", *name, what)->required()->check(NotEmpty());
}

// A new user's names, REAL and ALIAS.
void AddNames(CLI::App* command, NewUserOptions* options) {
  // CLI11 fills positionals in the order they are added, so REAL has to come before ALIAS;
  // swapped, the two names would change places without an error.
  command->add_option("REAL", options->real, "the real name")
      ->required()
      ->check(NotEmpty());
  command->add_option("ALIAS", options->alias, "the alias")
      ->required()
      ->check(NotEmpty());
}

// A new user's values, --sec and --exp.
void AddValues(CLI::App* command, NewUserOptions* options, const char* sec_help,
               const char* exp_help) {
  // No default is stored for --sec or --exp. What leaving one out means differs between add and
  // ensure, as their help texts say.
  command->add_option("--sec", options->sec, sec_help)
      ->type_name("N")
      ->check(SecValue());
  command->add_option("--exp", options->exp, exp_help)
      ->type_name("C")
      ->check(OneCharacter());
}

// The users to read, SOURCE, and their --format.
void AddSource(CLI::App* command, SourceOptions* options,
               const std::string& what, const char* format_help) {
  // SOURCE is not required, and CLI11 leaves the variable alone when it is missing, so the default
  // has to be in place before parsing.
  options->source = "-";
  command->add_option("SOURCE", options->source,
                      what + ", - for standard input (the default)");
  // csv stands first and so becomes the default. This --format tells how SOURCE is written, not
  // how the command reports.
  AddFormatOf(command, &options->format, {"csv", "json"}, format_help);
}

// How the source is read: its encoding and its CSV delimiter.
void AddSourceReading(CLI::App* command, SourceOptions* options) {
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
            // The check below lets only four values through, none of them empty, so value[0]
            // exists. The word tab becomes the tab character, while a comma, a semicolon or a
            // literal tab is its own first byte.
            options->delimiter = value == "tab" ? '\t' : value[0];
          },
          "CSV: what parts the fields: , ; or tab (default: found "
          "from the header line)")
      ->type_name("C")
      ->check(CLI::IsMember({",", ";", "tab", "\t"}));
  command->add_flag("--all-errors", options->all_errors,
                    "list every bad row, not the first 20 and a count");
}

}  // namespace

// FILE is a positional too. To be the first argument it must be added before the NAME, REAL or
// SOURCE of the command itself.
void AddFileOptions(CLI::App* command, FileOptions* options) {
  command->add_option("FILE", options->file, "the data file")
      ->required()
      ->check(NotEmpty());
  // Only an empty name is turned away here; one that cannot be opened is found out by OpenCodePage
  // when the command runs.
  command
      ->add_option("--encoding", options->encoding,
                   "code page of the names in the file, as iconv names it, "
                   "or raw (default CP437)")
      ->type_name("NAME")
      ->check(NotEmpty());
}

void AddExportOptions(CLI::App* command, ExportOptions* options) {
  AddFormat(command, &options->format);
}

void AddFindOptions(CLI::App* command, FindOptions* options) {
  AddName(command, &options->name, "the name, normalised as the editor does");
  AddFormat(command, &options->format);
}

// check has nothing to set beyond what AddFileOptions gives it.
void AddCheckOptions(CLI::App*, CheckOptions*) {}

void AddRepairOptions(CLI::App* command, RepairOptions* options) {
  command->add_flag("--dry-run", options->dry_run,
                    "say what would be done, change nothing");
  // An empty SUFFIX would make the copy's name that of FILE itself.
  command
      ->add_option("--backup", options->backup_suffix,
                   "first copy the file to FILE followed by SUFFIX")
      ->type_name("SUFFIX")
      ->check(NotEmpty());
  // Kept so that the other journal flag can exclude it. Both write options->unfit, and without the
  // exclusion one would silently overwrite the other. CLI11 applies an exclusion both ways, so
  // stating it once is enough.
  CLI::Option* roll_back = command->add_flag_callback(
      "--roll-back-journal",
      [options] { options->unfit = UnfitJournal::RollBack; },
      "roll back into the file a journal that names another file or "
      "another state of it");
  command
      ->add_flag_callback(
          "--discard-journal",
          [options] { options->unfit = UnfitJournal::Discard; },
          "remove such a journal instead")
      ->excludes(roll_back);
}

// ImportOptions is passed on as a SourceOptions, as ApplyOptions is below, so a change to
// AddSource or AddSourceReading reaches both import and apply.
void AddImportOptions(CLI::App* command, ImportOptions* options) {
  AddSource(command, options, "the rows to import", "csv (default) or json");
  command->add_flag("--skip-bad", options->skip_bad,
                    "add the good rows and list the bad ones");
  AddSourceReading(command, options);
}

// AddNames and AddValues serve ensure as well; only the help texts differ.
void AddAddOptions(CLI::App* command, AddOptions* options) {
  AddNames(command, options);
  AddValues(command, options, "Sec, 0 to 255 (0)", "Exp, one character (N)");
}

void AddDeleteOptions(CLI::App* command, DeleteOptions* options) {
  AddName(command, &options->name, "real name or alias");
  command->add_flag("--missing-ok", options->missing_ok,
                    "a name, or a file, that is not there is no error");
}

void AddUpdateOptions(CLI::App* command, UpdateOptions* options) {
  AddName(command, &options->name, "real name or alias");
  // One row for each field that can be changed. The option's own name is not in the table but
  // comes from SchemaOf.
  const struct {
    RecordField Field;
    const char* Help;
    const char* Type;
    CLI::Validator Check;
  } values[] = {
      {RecordField::RealName, "the new real name", "NEW", NotEmpty()},
      {RecordField::Alias, "the new alias", "NEW", NotEmpty()},
      {RecordField::Sec, "the new Sec", "N", SecValue()},
      {RecordField::Exp, "the new Exp", "C", OneCharacter()},
  };
  for (const auto& value : values) {
    // The slot of this field in options->values, found by the field's number. An optional left
    // empty means the option was not given, so giving only a new Sec fills one slot and leaves the
    // other three empty.
    std::optional<std::string>* given =
        &options->values[static_cast<size_t>(value.Field)];
    // The callback runs at parsing, when the table and the loop variable are gone. It therefore
    // captures only given, a copy of a pointer into options, and must not refer to value.
    command
        ->add_option_function<std::string>(
            SchemaOf(value.Field).Option,
            [given](const std::string& text) { *given = text; }, value.Help)
        ->type_name(value.Type)
        ->check(value.Check);
  }
}

// json is not among the formats here, so --format json is a usage error for edit though export
// takes it.
void AddEditOptions(CLI::App* command, EditOptions* options) {
  AddFormatOf(command, &options->format, {"text", "csv"},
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
}

void AddEnsureOptions(CLI::App* command, EnsureOptions* options) {
  AddNames(command, options);
  // The help has two cases because a value left out means the default for a new record but the
  // present value for one that exists.
  AddValues(command, options, "Sec, 0 to 255 (a new record's 0; else kept)",
            "Exp, one character (a new record's N; else kept)");
  AddFormatOf(command, &options->format, {"text", "json"},
              "text (default) or json");
  command->add_flag("--dry-run", options->dry_run,
                    "say what would be done, change nothing");
}

void AddApplyOptions(CLI::App* command, ApplyOptions* options) {
  // The rows are read as import reads them, but here they are the users the file should hold,
  // which is what lets --prune delete the others.
  AddSource(command, options, "the users",
            "the source's: csv (default) or json");
  command->add_flag("--prune", options->prune,
                    "delete every record that is not a user of SOURCE");
  command->add_flag("--dry-run", options->dry_run,
                    "list what would be added (+), updated (~) and "
                    "deleted (-); write nothing");
  AddSourceReading(command, options);
}
