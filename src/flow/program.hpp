// The program's frame: start-up, the opening screen and its choices, the help
// pages, the test run and the closing screen. Grouped by who uses what: main
// uses the first two groups, the frame the screens, and the run sequence (and
// the records' tests, and the benchmark) the last.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <fcntl.h>

#include "mvz/records/ranking.hpp"
#include "mvz/records/register.hpp"
#include "mvz/run_state.hpp"
#include "mvz/terminal/console.hpp"
#include "mvz/terminal/printer.hpp"
#include "mvz/terminal/terminal_traits.hpp"

namespace mvz::flow {

// Before anything is drawn (terminal_check.cpp): whether the terminal can be
// driven at all.

// The exit status when the output is a terminal the quiz cannot drive.
inline constexpr int TerminalUnusable = 3;

// The standard-error line (without "mvz: " and the line end) for a terminal
// the quiz cannot drive; empty when it can.
std::string TerminalRefusal(const terminal::LearnedTerminal& terminal);

// The whole run (program.cpp), from start-up to the end of the closing
// screen, with the data files in `dataDirectory` (an open folder, or the
// current one).

// What a run may be given besides its console, printer and folder: how long
// the rebuild waits for another run's lock (a test needs no 3 s wait).
struct RunSettings {
  int lockPatienceMs = records::LockPatienceMs;
};
// A failure ends the run early with an exception (run_error.hpp); otherwise
// the exit status is 0, and what it gives, if not empty, is a line for
// standard error (without "mvz: "): what keeps the ranking from being
// brought up to date, and who can mend it.
std::string RunProgram(RunState& state, terminal::Console& console, terminal::Printer& printer,
                       int dataDirectory = AT_FDCWD, const RunSettings& settings = {});

struct RunOutcome {
  int exitStatus = 0;
  int endSignal = 0;  // non-zero: the program must end by this signal instead
};
// RunProgram, with every early end turned into its outcome: a run-time error
// shows its message (and its diagnostic line on `diagnostics`, standard
// error), Ctrl-Break shows "^C". The console has handed the terminal back on
// return.
RunOutcome RunToTheEnd(RunState& state, terminal::Console& console, terminal::Printer& printer,
                       terminal::OutputSink& diagnostics, int dataDirectory = AT_FDCWD,
                       const RunSettings& settings = {});

// Proves that both data files in `dataDirectory` exist (run-time error 2
// otherwise) and sets the section scores to zero. The ranking it gives stays
// open for the rank position.
records::Ranking StartUp(RunState& state, int dataDirectory);

// The frame's screens: the opening screen (opening_screen.cpp), the help
// menu and its pages (help_menu.cpp), the closing screen (closing_screen.cpp).

// Draws the opening screen and returns the number typed there.
std::int16_t ShowOpeningScreen(terminal::Console& console);

enum class HelpOutcome { Back, Leave };
// The help menu and its pages, until choice 4 (Back) or a number outside 1..4.
HelpOutcome HelpMenu(terminal::Console& console);

// On the closing screen's bottom row when the ranking was left for the next
// test to bring up to date.
const char* RankingLeftNotice();

// The maker's credits and the distribution notice, with `bottomNotice` (if
// any) on the bottom row, then a wait for a line.
void ShowClosingScreen(terminal::Console& console, std::string_view bottomNotice = {});

// The test run (run_sequence.cpp): the four sections, then what records
// their result.

enum class TestOutcome {
  Ranked,
  RankingLeftForTheNextTest,  // recorded, but the ranking's lock was not to be had
  // Recorded, but what stands at the lock file's name cannot serve as one.
  RankingLeftForAnUnusableLockFile,
};
// The four sections and everything after them, up to (not including) the
// closing screen.
TestOutcome RunTest(RunState& state, records::Ranking& ranking, terminal::Console& console,
                    terminal::Printer& printer);

// What follows the four sections, once their scores and percentages are in
// `state`: the totals, the name and the candidate line, the rank position,
// the result screen (which counts the candidates, and may print), then the
// end marker and the new ranking. The run sequence, the records' tests and
// the benchmark all run it.
TestOutcome RecordResult(RunState& state, records::Ranking& ranking, terminal::Console& console,
                         terminal::Printer& printer);

// The two steps of RecordResult that lead to a register append. Each makes
// sure the register is there before its keyboard wait. RegisterCandidate
// asks for the name at column 16, row 12 (on a cleared screen, in white),
// reads it in green into CandidateName and appends the candidate line (on
// the disk once what it returns is finished); `lockPatienceMs` is the
// patience for the cut of a register at a DOS end mark, which takes the
// ranking's lock.
records::PendingAppend RegisterCandidate(RunState& state, int dataDirectory, terminal::Console& console,
                                         int lockPatienceMs = records::LockPatienceMs);

// AppendEndMarker waits for one more line with no prompt, then appends
// `markerLine` and rebuilds the ranking, unless another run holds the
// ranking's lock for longer than the lock's patience; it gives how that
// went and the line typed.
struct EndMarkerOutcome {
  TestOutcome tested = TestOutcome::Ranked;
  std::string blankScreenLine;  // what was typed on the blank screen
};
EndMarkerOutcome AppendEndMarker(std::string_view markerLine, records::Ranking& ranking,
                                 terminal::Console& console);

}  // namespace mvz::flow
