// The command line options and the new starting pair. The options follow the
// GNU conventions: long options that may be abbreviated, "--" before
// operands, a complaint and a "Try" line for a misuse, and a failed write of
// the output reported (as coreutils' close_stdout does).
#include "flow/command_line.hpp"

#include <fcntl.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "mvz/records/ranking.hpp"
#include "mvz/records/register.hpp"
#include "mvz/system/file_error.hpp"
#include "mvz/system/file_handle.hpp"
#include "mvz/system/message_bytes.hpp"
#include "mvz/system/run_error.hpp"
#include "mvz/system/system_calls.hpp"
#include "mvz/system/translation.hpp"

#ifndef MVZ_VERSION
#error "MVZ_VERSION must be defined by the build"
#endif

namespace mvz::flow {
namespace {

constexpr const char* BugMailbox = "mvz-devel@users.noreply.example";

std::string HelpText() {
  return std::string(Translated("Usage: mvz [--help | --version | --new]\n"
                                "MERVALOZ, an intelligence quiz in Portuguese for the text terminal.\n")) +
         "\n" +
         Translated("With no option, mvz runs the quiz in the current folder, which must hold\n"
                    "the register MVZ.DAD and the ranking MVZ.SAI. It never creates them itself.\n") +
         "\n" +
         Translated("  --new      write a new register and ranking in the current folder\n"
                    "             (refused when either file is already there)\n"
                    "  --help     show this help and exit\n"
                    "  --version  show the version and the licence, and exit\n") +
         "\n" +
         Translated("Quick start in an empty folder:  mvz --new  then  mvz\n"
                    "Every answer is a line ended with Enter; letters and words in capitals.\n"
                    "Screens without a prompt wait for any character and Enter, but the help menu\n"
                    "for the number of a choice and the blank screen after the verdict for Enter.\n"
                    "To leave: choice 3 on the opening screen, or Ctrl-C at any moment; after the\n"
                    "name, the register keeps the candidate's line, without its end marker.\n"
                    "The terminal needs at least 80 columns and 24 rows.\n"
                    "Printed score sheets go to the file LPT1 here, or to MVZ_PRINTER.\n"
                    "More in the manual page: man 6 mvz\n") +
         // TRANSLATORS: the first %s is the name of the team that takes the bug reports (translated below), the
         // second its mail address. A line saying where to report mistakes of the translation may follow.
         "\n" + Formatted(Translated("Report bugs to: %s <%s>\n"),
                          // TRANSLATORS: the team that takes the bug reports, as in "Report bugs to: %s <%s>".
                          Translated("mvz developers"), BugMailbox);
}

std::string VersionText() {
  return std::string("mvz " MVZ_VERSION "\n") +
         Translated("Copyright (c) 2026 The mvz developers\n"
                    "MIT License: use, copy, modify and distribute it freely.\n"
                    "There is NO WARRANTY, to the extent permitted by law.\n");
}

// Writes the whole of `text`. False, with errno set, when any of it could
// not be written.
bool Put(int fd, std::string_view text) { return system::WriteAll(fd, text); }

// A line of standard error: "mvz: ", the text, the line end.
void Complain(int errors, const std::string& text) { Put(errors, "mvz: " + text + "\n"); }

// What an option writes, and the status it ends with: a write that failed
// (a full disk, a closed descriptor) is a failure, said on standard error.
int Output(int out, int errors, const std::string& text, int status = OptionDone) {
  if (Put(out, text)) return status;
  Complain(errors, Formatted(Translated("write error: %s"), std::strerror(errno)));
  return OptionFailed;
}

// A misused command line: what is wrong, and where to read how it is used.
int Misused(int errors, const std::string& complaint) {
  Complain(errors, complaint);
  Put(errors, std::string(Translated("Try 'mvz --help' for more information.")) + "\n");
  return OptionMisused;
}

// An argument as a message shows it: it comes from anywhere, so it never
// reaches the terminal raw.
std::string Shown(std::string_view argument) { return system::QuotedForMessage(argument, 80); }

void SayExists(int errors, const char* name, int folder) {
  // TRANSLATORS: the first %s is MVZ.DAD or MVZ.SAI, the second the path of the current folder (or the text
  // "its folder" when that path cannot be read).
  Complain(errors, Formatted(Translated("%s already exists in %s; nothing was written"), name,
                             system::FolderName(folder).c_str()));
}

// The failure of `name` in `folder` as every data-file failure reads, and
// that the pair was taken back. No run-time error is made for it: with no
// descriptor left, the sanitizers' check of a new object's type fails.
int SayFailed(int errors, const char* name, int folder, int error) {
  const ErrorCode code = system::OpenErrorCode(error, ErrorCode::DiskWrite);
  // TRANSLATORS: %s is a whole failure of --new: "MVZ.DAD in FOLDER: the system's error text; advice". This
  // part says that the files already made were removed again.
  Complain(errors, Formatted(Translated("%s; nothing was left behind"),
                             system::FileErrorText(code, folder, name, error).c_str()));
  return OptionFailed;
}

enum class Action { Quiz, Help, Version, New };

struct Parsed {
  Action action = Action::Quiz;
  std::string complaint;  // not empty: the command line is misused
};

// Reads the arguments as getopt_long would with the long options --help,
// --version and --new (each may be shortened to any unambiguous start):
// --help and --version act where they stand; every option is read before
// any operand is complained about, and "--" ends the options.
Parsed Parse(std::span<const char* const> arguments) {
  struct LongOption {
    std::string_view name;
    Action action;
  };
  constexpr std::array LongOptions{
      LongOption{"help", Action::Help},
      LongOption{"version", Action::Version},
      LongOption{"new", Action::New},
  };
  Parsed parsed;
  std::vector<std::string_view> operands;
  bool optionsEnded = false;
  for (const char* argument : arguments) {
    const std::string_view word(argument);
    if (optionsEnded || word == "-" || !word.starts_with('-')) {
      operands.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    if (!word.starts_with("--")) {
      return {Action::Quiz, Formatted(Translated("invalid option -- '%s'"), Shown(word.substr(1, 1)).c_str())};
    }
    const std::size_t equals = word.find('=');
    const std::string_view spelled = word.substr(2, equals == std::string_view::npos ? word.npos : equals - 2);
    const LongOption* match = nullptr;
    int starts = 0;
    for (const LongOption& option : LongOptions) {
      if (option.name == spelled) {
        match = &option;
        starts = 1;
        break;
      }
      if (!spelled.empty() && option.name.starts_with(spelled)) {
        match = &option;
        ++starts;
      }
    }
    if (starts != 1) {
      return {Action::Quiz, Formatted(Translated("unrecognized option '%s'"), Shown(word).c_str())};
    }
    if (equals != std::string_view::npos) {
      const std::string name = "--" + std::string(match->name);
      return {Action::Quiz, Formatted(Translated("option '%s' doesn't allow an argument"), name.c_str())};
    }
    if (match->action != Action::New) return {match->action, {}};
    parsed.action = Action::New;
  }
  if (!operands.empty()) {
    return {Action::Quiz, Formatted(Translated("extra operand '%s'"), Shown(operands.front()).c_str())};
  }
  return parsed;
}

}  // namespace

std::optional<int> HandleCommandLine(std::span<const char* const> arguments, int out, int errors) {
  const Parsed parsed = Parse(arguments);
  if (!parsed.complaint.empty()) return Misused(errors, parsed.complaint);
  switch (parsed.action) {
    case Action::Quiz: return std::nullopt;
    case Action::Help: return Output(out, errors, HelpText());
    case Action::Version: return Output(out, errors, VersionText());
    case Action::New: return CreateStartingPair(out, errors);
  }
  return std::nullopt;
}

int CreateStartingPair(int out, int errors) {
  const records::StartingPairOutcome made = records::CreateStartingPair(AT_FDCWD);
  switch (made.result) {
    case records::StartingPairOutcome::Result::AlreadyThere:
      SayExists(errors, made.name.c_str(), AT_FDCWD);
      return OptionFailed;
    case records::StartingPairOutcome::Result::Failed:
      return SayFailed(errors, made.name.c_str(), AT_FDCWD, made.error);
    case records::StartingPairOutcome::Result::Made: break;
  }
  // The pair stays when only this report cannot be written (the status then
  // says so): it is whole, and a second --new would refuse to replace it.
  return Output(out, errors,
                "mvz: " +
                    // TRANSLATORS: %s is the path of the current folder (or the text "its folder").
                    Formatted(Translated("a new register MVZ.DAD and ranking MVZ.SAI are in %s\n"
                                         "Start the quiz there with: mvz\n"),
                              system::FolderName(AT_FDCWD).c_str()));
}

}  // namespace mvz::flow
