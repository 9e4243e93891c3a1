// Typing a line: what the line holds and what the terminal shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mvz/run_error.hpp"
#include "scripted_console.hpp"

namespace mvz::terminal {
namespace {

using testing::ScriptedConsole;

struct EditCase {
  const char* what;
  std::vector<std::string> typed;  // keys, ending with Enter, in bursts
  std::string line;      // what the program reads
  std::string shownRow1; // row 1 of the terminal afterwards, trimmed
  int cursorColumn;      // where the cursor ends (row 2 after Enter)
};

TEST(LineInput, EditsAndEchoesTheLine) {
  const EditCase cases[] = {
      {"plain", {"ABC\n"}, "ABC", "ABC", 1},
      {"backspace", {"ABX\x7f" "C\n"}, "ABC", "ABC", 1},
      {"ctrl-h backspace", {"ABX\x08" "C\n"}, "ABC", "ABC", 1},
      {"backspace on empty line", {"\x7f\x7f" "A\n"}, "A", "A", 1},
      {"esc erases the line", {"WRONG\x1b", "YES\n"}, "YES", "YES", 1},
      {"alt keys never edit", {"ANA\x1b" "b\x1b" "f\x1b\x7f" "!\n"}, "ANA!", "ANA!", 1},
      {"arrow keys never edit", {"AB\x1b[D\x1b[DC\n"}, "ABC", "ABC", 1},
      {"delete, home, end, F1 ignored", {"A\x1b[3~\x1b[H\x1b[F\x1bOPB\n"}, "AB", "AB", 1},
      {"utf-8 counted as one", {"JO\xc3\x83O\n"}, "JO\xc3\x83O", "JO\xc3\x83O", 1},
      {"utf-8 erased as one", {"JO\xc3\x83\x7fO\n"}, "JOO", "JOO", 1},
      {"wide characters refused", {"A\xe4\xb8\xad" "B\n"}, "AB", "AB", 1},
      {"combining marks refused", {"A\xcc\x81" "B\n"}, "AB", "AB", 1},
      {"trailing blanks kept", {"AZUL \n"}, "AZUL ", "AZUL", 1},
  };
  for (const auto& c : cases) {
    ScriptedConsole run(c.typed);
    run.Console().ClearScreen();
    EXPECT_EQ(run.Console().ReadTextLine(126), c.line) << c.what;
    run.Console().Flush();
    auto screen = run.FinalScreen();
    EXPECT_EQ(screen->TrimmedRow(1), c.shownRow1) << c.what;
    EXPECT_EQ(screen->CursorRow(), 2) << c.what;
    EXPECT_EQ(screen->CursorColumn(), c.cursorColumn) << c.what;
  }
}

TEST(LineInput, HoldsAt126CharactersAndRefusesMore) {
  ScriptedConsole run(std::string(130, 'x') + "\n");
  run.Console().ClearScreen();
  EXPECT_EQ(run.Console().ReadTextLine(200), std::string(126, 'x'));
  run.Console().Flush();
  auto screen = run.FinalScreen();
  EXPECT_EQ(screen->TrimmedRow(1), std::string(80, 'x'));
  EXPECT_EQ(screen->TrimmedRow(2), std::string(46, 'x'));
  EXPECT_EQ(screen->CursorRow(), 3);
}

TEST(LineInput, LimitNeverSplitsAUtf8Character) {
  std::string typed;
  for (int i = 0; i < 130; ++i) typed += "\xc3\xa7";  // c cedilla
  ScriptedConsole run(typed + "\n");
  run.Console().ClearScreen();
  const std::string line = run.Console().ReadTextLine(200);
  EXPECT_EQ(line.size(), 126u * 2) << "the line's capacity counts characters";
  // A limit reached in the middle of the two-byte characters keeps them whole.
  for (const std::size_t limit : {1u, 5u, 22u}) {
    ScriptedConsole limited("A" + typed + "\n");
    limited.Console().ClearScreen();
    EXPECT_EQ(limited.Console().ReadTextLine(limit), "A" + typed.substr(0, 2 * (limit - 1))) << limit;
  }
}

TEST(LineInput, BackspaceReturnsAcrossTheWrap) {
  // 81 characters wrap onto row 2; two Backspaces leave 79 on row 1.
  ScriptedConsole run(std::string(81, 'y') + "\x7f\x7f\n");
  run.Console().ClearScreen();
  EXPECT_EQ(run.Console().ReadTextLine(200), std::string(79, 'y'));
  run.Console().Flush();
  auto screen = run.FinalScreen();
  EXPECT_EQ(screen->TrimmedRow(1), std::string(79, 'y'));
  EXPECT_EQ(screen->TrimmedRow(2), "");
}

TEST(LineInput, EchoesInTheColourInForce) {
  ScriptedConsole run("V\n");
  run.Console().ClearScreen();
  run.Console().WriteText("a) prompt : ");
  run.Console().SetTextColor(Colour::Yellow);
  run.Console().ReadLetterLine();
  run.Console().Flush();
  auto screen = run.FinalScreen();
  EXPECT_EQ(screen->Text(13, 1, 1), "V");
  EXPECT_EQ(screen->Colour(13, 1), 14);
  EXPECT_EQ(screen->Colour(1, 1), 7);
}

TEST(LineInput, ColourZeroHidesWhatIsTyped) {
  ScriptedConsole run("SECRET\n");
  run.Console().ClearScreen();
  run.Console().PauseHidden();
  run.Console().Flush();
  auto screen = run.FinalScreen();
  EXPECT_EQ(screen->Colour(1, 1), 0);
  EXPECT_TRUE(screen->BlackBackground(1, 1));
}

}  // namespace
}  // namespace mvz::terminal
