// The console's reads: what each takes from the typed lines.
#include <gtest/gtest.h>

#include "mvz/system/run_error.hpp"
#include "scripted_console.hpp"

namespace mvz::terminal {
namespace {

using testing::ScriptedConsole;

struct NumberReadCase {
  const char* what;
  std::string typed;
  // The digits are read wider than this type and only the low 16 bits are kept, so 32768 comes
  // back as -32768. A value past the 32-bit range, such as 2147483648, is no number at all, and
  // its line is passed over.
  std::int16_t number;
  // Compared with Waits(), which goes up by one for each line the read has to ask for: "abc\n7\n"
  // costs two, the rejected word and then the 7.
  std::size_t linesTaken;
};

TEST(ReadNumberLine, TakesTheFirstWellFormedNumber) {
  const NumberReadCase cases[] = {
      {"plain", "12\n", 12, 1},
      {"blanks before", "   2\n", 2, 1},
      {"rest of line skipped", "12 abc\n", 12, 1},
      {"empty lines passed over", "\n\n7\n", 7, 3},
      {"blank line passed over", "   \n7\n", 7, 2},
      {"word passed over", "abc\n7\n", 7, 2},
      {"thousands point passed over", "20.100\n20100\n", 20100, 2},
      {"comma pair passed over", "23,30\n23\n", 23, 2},
      {"2 to the 31 passed over", "2147483648\n-3\n", -3, 2},
      {"low 16 bits", "32768\n", -32768, 1},
      {"hexadecimal", "$1F\n", 31, 1},
      {"tab is a blank", "\t5\tx\n", 5, 1},
      {"last line without its end", "9", 9, 1},
  };
  for (const auto& c : cases) {
    ScriptedConsole run(c.typed);
    run.Console().ClearScreen();
    EXPECT_EQ(run.Console().ReadNumberLine(), c.number) << c.what;
    EXPECT_EQ(run.Waits(), c.linesTaken) << c.what;
  }
}

TEST(ReadNumberLine, EmptyLineMovesTheCursorDownAndKeepsWaiting) {
  ScriptedConsole run("\n5\n");
  run.Console().ClearScreen();
  run.Console().WriteText("      Digite o numero : ");
  run.Console().ReadNumberLine();
  // Waits are indexed from 0, so 1 is the screen while the second line is awaited. The prompt is
  // not written again, which leaves the cursor at the start of row 2.
  auto atSecondLine = run.ScreenAtWait(1);
  EXPECT_EQ(atSecondLine->CursorRow(), 2);
  EXPECT_EQ(atSecondLine->CursorColumn(), 1);
}

TEST(ReadNumber, TwoNumbersOnOneLineOrAcrossTwo) {
  const std::pair<std::string, std::size_t> scripts[] = {
      {"23 30\n", 1}, {"  23   30  rest\n", 1}, {"23\n30\n", 2}, {"23\n\n30\n", 3},
      {"23 abc\n30\n", 2},  // the slip after the first number is passed over
  };
  for (const auto& [typed, lines] : scripts) {
    // The 99 is a marker on a line of its own. It is read correctly only if the pair and
    // SkipRestOfLine used up their own lines and nothing beyond them.
    ScriptedConsole run(typed + "99\n");
    run.Console().ClearScreen();
    EXPECT_EQ(run.Console().ReadNumber(), 23) << typed;
    EXPECT_EQ(run.Console().ReadNumber(), 30) << typed;
    run.Console().SkipRestOfLine();
    // Checked before 99 is read, so the count covers the pair alone. It also shows that
    // SkipRestOfLine asks for no further line when the current one is already used up.
    EXPECT_EQ(run.Waits(), lines) << typed;
    EXPECT_EQ(run.Console().ReadNumberLine(), 99) << "the next read starts on a new line: " << typed;
  }
}

TEST(ReadLetterLine, FirstCharacterCounts) {
  ScriptedConsole run("VF\nFALSO\n");
  run.Console().ClearScreen();
  EXPECT_EQ(run.Console().ReadLetterLine(), 'V');
  EXPECT_EQ(run.Console().ReadLetterLine(), 'F');
}

TEST(ReadLetterLine, EmptyLineGivesCarriageReturnAndTakesOneMoreLine) {
  ScriptedConsole run("\nwhatever\nB\n");
  run.Console().ClearScreen();
  EXPECT_EQ(run.Console().ReadLetterLine(), '\r');
  // The second wait took "whatever", whose text is lost, so the next read returns B and not w.
  EXPECT_EQ(run.Waits(), 2u);
  EXPECT_EQ(run.Console().ReadLetterLine(), 'B');
}

TEST(ReadTextLine, KeepsAtMostTheLimitInWholeCharacters) {
  // The limit counts characters, not bytes: with 8, CONCEIÇÃ is kept although it takes 10 bytes.
  // Blanks at either end stay and count too.
  const std::tuple<std::string, std::size_t, std::string> cases[] = {
      {"VENDERAM\n", 6, "VENDER"},
      {"AZUL \n", 6, "AZUL "},
      {" LODO\n", 6, " LODO"},
      {"\n", 22, ""},
      {"CONCEI\xc3\x87\xc3\x83O DA SILVA\n", 8, "CONCEI\xc3\x87\xc3\x83"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234\n", 22, "ABCDEFGHIJKLMNOPQRSTUV"},
  };
  for (const auto& [typed, limit, expected] : cases) {
    ScriptedConsole run(typed);
    run.Console().ClearScreen();
    EXPECT_EQ(run.Console().ReadTextLine(limit), expected) << typed;
  }
}

TEST(KeyboardEnd, EndsTheRunWithRunTimeError100) {
  // The input can end at once, by Ctrl-D on an empty line, or after two empty lines that the
  // number read has passed over.
  const char* scripts[] = {"", "\x04", "\n\n"};
  for (const char* typed : scripts) {
    ScriptedConsole run(typed);
    run.Console().ClearScreen();
    try {
      run.Console().ReadNumberLine();
      ADD_FAILURE() << "no error for " << typed;
    } catch (const RunError& error) {
      EXPECT_EQ(error.ExitStatus(), 100);
    }
  }
}

TEST(KeyboardEnd, CtrlDInsideALineIsIgnored) {
  // The literal is split because a hex escape takes every hex digit after it, so "\x042" would be
  // one character.
  ScriptedConsole run("1\x04" "2\n");
  run.Console().ClearScreen();
  EXPECT_EQ(run.Console().ReadNumberLine(), 12);
}

TEST(CtrlBreak, EndsTheReadWithCaretC) {
  ScriptedConsole run("12\x03");
  run.Console().ClearScreen();
  EXPECT_THROW(run.Console().ReadNumberLine(), CtrlBreak);
  run.Console().ShowBreak();
  auto screen = run.FinalScreen();
  EXPECT_EQ(screen->TrimmedRow(1), "12^C");
  EXPECT_EQ(screen->CursorRow(), 2);
}

}  // namespace
}  // namespace mvz::terminal
