/*
 * Turns the command-line mode's arguments into a CommandLineRequest, one option per call, and ends
 * the program through CommandLineError at the first wrong one. TakeCommandLineModeOption splits
 * the argument at "=", matches the name and draws the values it needs from NextValue, which moves
 * the caller's index past each separate argument it uses. Values land in the request at once, so
 * the options may come in any order. Rules that span several options wait for
 * CheckCommandLineRequest, which must run after the last argument.
 */
#include "programs/command_line_mode_options.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "command_line_mode/outcome.h"
#include "platform/outside_text.h"
#include "platform/process.h"
#include "programs/command_line.h"

namespace {

std::string SeeHelp() { return std::string("; see ") + ProgramName + " --help"; }

// The option's name and, after "=", its first value.
struct SplitOption {
  // A view into the argument, not a copy, so the argument must outlive it, as argv does.
  std::string_view Name;
  // Null only when there is no "=". "--status=" gives an empty string, which still counts as a
  // value.
  const char* Value = nullptr;
};

SplitOption Split(const char* arg) {
  const char* equals = std::strchr(arg, '=');
  if (!equals) return {arg, nullptr};
  return {std::string_view(arg, static_cast<size_t>(equals - arg)), equals + 1};
}

// The next value: the one after "=", else the next argument.
const char* NextValue(const char*& inlineValue, int& i, int argc, char** argv, const std::string& missing) {
  // inlineValue refers to the caller's SplitOption, and clearing it makes the next call go on to
  // argv. With "--offline=on sda" the first call returns "on" and the second "sda".
  if (inlineValue) {
    const char* v = inlineValue;
    inlineValue = nullptr;
    return v;
  }
  // The next argument is taken as it stands, even with a leading dash, so that "-" can name
  // standard input as the document.
  if (i + 1 >= argc) CommandLineError(missing + SeeHelp());
  return argv[++i];
}

// A request holds one command. Only None may be replaced, so even the same command given twice
// ends the program.
void SetCommand(CommandLineRequest& request, CommandLineAction command, std::string_view name) {
  if (request.Command == CommandLineAction::None) {
    request.Command = command;
    return;
  }
  // Both sides are tested because --report-lines may come before or after the command it clashes
  // with.
  if (command == CommandLineAction::ReportLines || request.Command == CommandLineAction::ReportLines)
    CommandLineError("--report-lines reads a document and goes without --list, --status or --offline" + SeeHelp());
  CommandLineError("more than one of --list, --status and --offline (" + std::string(name) + "); give one" + SeeHelp());
}

// The forms of --report-lines, by the names it takes.
struct FormName {
  const char* Name;
  ReportLineForm Form;
};
constexpr FormName FormNames[] = {
    {"summary", ReportLineForm::Summary},
    {"message", ReportLineForm::Message},
    {"kernel-disks", ReportLineForm::KernelDisks},
};

// Names must match exactly, case included. Getting past the loop means that no form matched.
void TakeForm(const char* text, CommandLineRequest& request) {
  for (const FormName& form : FormNames) {
    if (std::strcmp(text, form.Name) == 0) {
      request.Lines.Form = form.Form;
      return;
    }
  }
  CommandLineError("--report-lines: " + QuotedText(text) + " is not a form; give summary, message or kernel-disks" +
                   SeeHelp());
}

// --pc NAME=VALUE: each of the PC's fields once.
void TakePcField(const char* text, CommandLineRequest& request) {
  PcFields& pc = request.Lines.Pc;
  const struct {
    const char* Name;
    std::string* Value;
  } fields[] = {{"mac", &pc.Mac}, {"ip", &pc.Ip}, {"dmi_serial", &pc.DmiSerial}, {"dmi_uuid", &pc.DmiUuid}};
  const SplitOption field = Split(text);
  for (size_t f = 0; f < std::size(fields); ++f) {
    // Without "=" the value is null and no field can match, so the text falls through to the error
    // after the loop.
    if (!field.Value || field.Name != fields[f].Name) continue;
    // The bit follows the field's place in the table: mac 1, ip 2, dmi_serial 4, dmi_uuid 8. After
    // ip and dmi_uuid PcGiven is 10. It records that a field was given, not what it holds, so
    // "ip=" with nothing after it counts too.
    const unsigned bit = 1u << f;
    if (request.Lines.PcGiven & bit)
      CommandLineError("--pc: " + std::string(fields[f].Name) + " is given twice; give it once");
    request.Lines.PcGiven |= bit;
    *fields[f].Value = field.Value;
    return;
  }
  CommandLineError("--pc: " + QuotedText(text) + " is not NAME=VALUE with NAME mac, ip, dmi_serial or dmi_uuid" +
                   SeeHelp());
}

void TakeDrive(std::string_view option, const char* text, CommandLineRequest& request) {
  std::string why;
  // ParseDriveArgument supplies the reason in why, which is worded to follow the quoted text.
  if (!ParseDriveArgument(text, request.Drive, why))
    CommandLineError(std::string(option) + ": " + QuotedText(text) + " " + why);
}

}  // namespace

bool TakeCommandLineModeOption(int& i, int argc, char** argv, CommandLineRequest& request) {
  SplitOption option = Split(argv[i]);
  if (option.Name == "--list" || option.Name == "--json") {
    if (option.Value) CommandLineError(std::string(option.Name) + " takes no value" + SeeHelp());
    // --json sets a flag and no command, so it may stand before or after the command it goes with.
    if (option.Name == "--json") {
      request.Json = true;
    } else {
      SetCommand(request, CommandLineAction::List, option.Name);
    }
    return true;
  }
  if (option.Name == "--status") {
    SetCommand(request, CommandLineAction::Status, option.Name);
    TakeDrive(option.Name, NextValue(option.Value, i, argc, argv, "--status needs a drive"), request);
    return true;
  }
  if (option.Name == "--offline") {
    // The command is set before its values are read, so a second command is reported ahead of a
    // missing value.
    SetCommand(request, CommandLineAction::Offline, option.Name);
    const char* mode = NextValue(option.Value, i, argc, argv, "--offline needs on or off, then a drive");
    if (std::strcmp(mode, "on") == 0) {
      request.TurnOn = true;
    } else if (std::strcmp(mode, "off") == 0) {
      request.TurnOn = false;
    } else {
      CommandLineError("--offline: " + QuotedText(mode) + " is neither on nor off" + SeeHelp());
    }
    TakeDrive(option.Name, NextValue(option.Value, i, argc, argv, "--offline needs a drive after on or off"), request);
    return true;
  }
  if (option.Name == "--report-lines") {
    SetCommand(request, CommandLineAction::ReportLines, option.Name);
    TakeForm(NextValue(option.Value, i, argc, argv, "--report-lines needs a form, then a document"), request);
    request.Lines.Document = NextValue(option.Value,
                                       i,
                                       argc,
                                       argv,
                                       "--report-lines needs a document after the form (a file --json wrote, or - "
                                       "for standard input)");
    return true;
  }
  if (option.Name == "--exit-code") {
    const char* text = NextValue(option.Value, i, argc, argv, "--exit-code needs the run's exit code");
    char* end = nullptr;
    const long code = std::strtol(text, &end, 10);
    // The empty text needs its own test, since strtol then leaves end at the terminating zero as
    // if all had been read. "12x" stops at the x and is refused; a number too large for long comes
    // back as the largest long and fails the range test.
    if (*text == '\0' || *end != '\0' || code < 0 || code > 255 || request.Lines.ExitCode)
      CommandLineError("--exit-code: " + QuotedText(text) + " is no exit code from 0 to 255, given once" + SeeHelp());
    request.Lines.ExitCode = static_cast<int>(code);
    return true;
  }
  if (option.Name == "--pc") {
    TakePcField(NextValue(option.Value, i, argc, argv, "--pc needs NAME=VALUE"), request);
    return true;
  }
  // i has not moved here, so the caller can still look at the same argument.
  return false;
}

void CheckCommandLineRequest(const CommandLineRequest& request) {
  // --json shapes the result of a drive command, while --report-lines reads such a document, so
  // the two exclude each other.
  if (request.Json && (request.Command == CommandLineAction::None || request.Command == CommandLineAction::ReportLines))
    CommandLineError("--json needs --list, --status or --offline" + SeeHelp());
  if (request.Lines.PcGiven != 0 &&
      (request.Command != CommandLineAction::ReportLines || request.Lines.Form != ReportLineForm::Message))
    CommandLineError("--pc needs --report-lines message" + SeeHelp());
  if (request.Lines.ExitCode &&
      (request.Command != CommandLineAction::ReportLines || request.Lines.Form != ReportLineForm::Message))
    CommandLineError("--exit-code needs --report-lines message" + SeeHelp());
}

// The extern declaration in the header gives this constant external linkage; without it a const
// here would be local to this file and main could not link to it. The leading newline sets these
// options apart from the program's own, which main puts just before them.
const char* const CommandLineModeHelp =
    "\n  --list                 list the drives found: number, address, model,\n"
    "                         serial; no SMART command is sent\n"
    "  --status DRIVE         model, serial, whether the drive can switch\n"
    "                         automatic off-line data collection and whether\n"
    "                         it is on (sends SMART ENABLE OPERATIONS first,\n"
    "                         as the dialogue does)\n"
    "  --offline on|off DRIVE switch it and read it back, as the dialogue does\n"
    "  --json                 the result as one JSON document\n"
    "  --report-lines FORM DOCUMENT\n"
    "                         the lines of a document --json wrote (- reads\n"
    "                         standard input), one per drive; nothing else\n"
    "                         is touched. FORM: summary (for people), message\n"
    "                         (key=value fields for a log, numbered n of N,\n"
    "                         then the run's closing message) or\n"
    "                         kernel-disks (each drive the kernel reached)\n"
    "  --pc NAME=VALUE        with message: a field of the PC to lead each\n"
    "                         line; NAME is mac, ip, dmi_serial or dmi_uuid\n"
    "  --exit-code N          with message: the run's exit code, for its\n"
    "                         closing message\n"
    "\n"
    "DRIVE is the number --list shows, an address as it shows it (01F0h/0 or\n"
    "1F0h/0, either case), a kernel device (sda or /dev/sda), or all. An\n"
    "address probes that slot alone, a kernel device that disk alone with no\n"
    "port touched; a number and all probe every slot, as the dialogue does.\n"
    "One line per drive, in colour only on a terminal; no prompt, no spinner.\n";
