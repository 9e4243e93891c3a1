// The command line: a few options for whoever installs or looks after the
// quiz. With no argument the quiz itself runs; an option does its work and
// ends the program before the terminal is touched.
#pragma once

#include <optional>
#include <span>

namespace mvz::flow {

// Exit statuses of the options.
inline constexpr int OptionDone = 0;
inline constexpr int OptionFailed = 1;  // --new could not make the pair, or the output failed
inline constexpr int OptionMisused = 2;  // an unknown option, or an operand

// `arguments` are the words after the program's name. Returns the exit status
// when an option was given (its text goes to the descriptor `out`,
// complaints to `errors`), or nothing when the quiz should run.
std::optional<int> HandleCommandLine(std::span<const char* const> arguments, int out, int errors);

// --new: writes the smallest starting pair (the register's end-marker line and
// the ranking line " 1 -1") in the current folder. Each file is created only
// if neither exists, never through a link and never over another file; on a
// failure whatever this made is removed again, so no half pair is left.
int CreateStartingPair(int out, int errors);

}  // namespace mvz::flow
