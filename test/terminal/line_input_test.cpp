// Typing a line: what the line holds and what the terminal shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mvz/system/run_error.hpp"
#include "scripted_console.hpp"

namespace mvz::terminal {
namespace {

using testing::ScriptedConsole;

struct EditCase {
  const char* what;
  // The end of a burst stands for a pause, which is what makes an Esc count alone. With "YES" in
  // the same burst as "WRONG" and Esc, Esc and Y would be read as one Alt key and ignored, and the
  // line would be "WRONGES".
  std::vector<std::string> typed;  // keys, ending with Enter, in bursts
  std::string line;      // what the program reads
  // Trimming hides trailing blanks, so for "AZUL " only the line read shows that the blank was
  // kept.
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
      {"a wide character kept", {"A\xe4\xb8\xad" "B\n"}, "A\xe4\xb8\xad" "B", "A\xe4\xb8\xad" "B", 1},
      {"an emoji kept", {"\xf0\x9f\x98\x80\n"}, "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", 1},
      {"a wide character erased whole", {"A\xe4\xb8\xad\x7f" "B\n"}, "AB", "AB", 1},
      {"a decomposed accent composed", {"JOSE\xcc\x81\n"}, "JOS\xc3\x89", "JOS\xc3\x89", 1},
      {"two marks composed in order", {"a\xcc\xa3\xcc\x82\n"}, "\xe1\xba\xad", "\xe1\xba\xad", 1},
      {"a composed letter erased whole", {"JOSE\xcc\x81\x7f" "A\n"}, "JOSA", "JOSA", 1},
      {"a mark with no composed form kept with its letter", {"Q\xcc\x81" "B\n"}, "Q\xcc\x81" "B", "Q\xcc\x81" "B", 1},
      {"a kept mark erased with its letter", {"AQ\xcc\x81\x7f\n"}, "A", "A", 1},
      {"a mark with nothing before it ignored", {"\xcc\x81" "A\n"}, "A", "A", 1},
      {"zero-width characters ignored", {"A\xe2\x80\x8b\xe2\x80\x8d\xc2\xad" "B\n"}, "AB", "AB", 1},
      {"a tab is the blank it shows", {"ANA\tSOUZA\n"}, "ANA SOUZA", "ANA SOUZA", 1},
      // Emoji sequences are one character each, stored whole and shown by
      // their first part (terminals differ in how many cells the whole takes).
      {"emoji joined by U+200D stored whole", {"\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb" "B\n"},
       "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb" "B", "\xf0\x9f\x91\xa9" "B", 1},
      {"emoji joined by U+200D erased whole", {"A\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb\x7f" "B\n"}, "AB", "AB", 1},
      {"a flag stored whole", {"\xf0\x9f\x87\xa7\xf0\x9f\x87\xb7" "B\n"}, "\xf0\x9f\x87\xa7\xf0\x9f\x87\xb7" "B",
       "\xf0\x9f\x87\xa7" "B", 1},
      {"a skin tone stored with its emoji", {"\xf0\x9f\x91\x8b\xf0\x9f\x8f\xbd" "B\n"},
       "\xf0\x9f\x91\x8b\xf0\x9f\x8f\xbd" "B", "\xf0\x9f\x91\x8b" "B", 1},
      {"a keycap kept whole", {"1\xef\xb8\x8f\xe2\x83\xa3" "B\n"}, "1\xef\xb8\x8f\xe2\x83\xa3" "B",
       "1\xef\xb8\x8f\xe2\x83\xa3" "B", 1},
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
  // The limit of 200 is above the line's own capacity, so it is the capacity that stops the line:
  // the last four x are refused, and Enter still ends it.
  EXPECT_EQ(run.Console().ReadTextLine(200), std::string(126, 'x'));
  run.Console().Flush();
  auto screen = run.FinalScreen();
  // The echo stops with the line: 126 characters fill the 80 columns of row 1 and 46 of row 2, and
  // Enter then leads to row 3.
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
  // That is 252 bytes, more than the 200 asked for, so neither the capacity nor the limit can be a
  // count of bytes.
  EXPECT_EQ(line.size(), 126u * 2) << "the line's capacity counts characters";
  // A limit reached in the middle of the two-byte characters keeps them whole.
  for (const std::size_t limit : {1u, 5u, 22u}) {
    ScriptedConsole limited("A" + typed + "\n");
    limited.Console().ClearScreen();
    // The A takes one byte and each of the other limit - 1 characters two, so a limit of 5 gives 1
    // + 2 * 4 = 9 bytes.
    EXPECT_EQ(limited.Console().ReadTextLine(limit), "A" + typed.substr(0, 2 * (limit - 1))) << limit;
  }
}

// A character counts as one of a field's characters whatever cells it takes
// and whatever marks go with it.
TEST(LineInput, TheLimitCountsCharactersNotCellsOrMarks) {
  const struct {
    const char* what;
    std::string character;
  } cases[] = {
      {"wide", "\xe4\xb8\xad"},
      {"with a kept mark", "Q\xcc\x81"},
      {"with two kept marks", "Q\xcc\x81\xcc\x88"},
      {"emoji joined by U+200D", "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb"},
      {"a flag", "\xf0\x9f\x87\xa7\xf0\x9f\x87\xb7"},
      {"a keycap", "1\xef\xb8\x8f\xe2\x83\xa3"},
  };
  for (const auto& c : cases) {
    std::string typed;
    for (int i = 0; i < 30; ++i) typed += c.character;
    ScriptedConsole run(typed + "\n");
    run.Console().ClearScreen();
    std::string first22;
    for (int i = 0; i < 22; ++i) first22 += c.character;
    EXPECT_EQ(run.Console().ReadTextLine(22), first22) << c.what;
  }
  // More than two marks that compose with nothing do not fit one cell.
  ScriptedConsole crowded("Q\xcc\x81\xcc\x88\xcc\x8a\n");
  crowded.Console().ClearScreen();
  EXPECT_EQ(crowded.Console().ReadTextLine(22), "Q\xcc\x81\xcc\x88");
}

// A name read back (the score sheet) shows as it was typed: an emoji
// sequence by its first part, a joiner after a letter not at all.
TEST(LineInput, AStoredEmojiSequenceShowsAsItWasTyped) {
  ScriptedConsole run("");
  run.Console().ClearScreen();
  run.Console().WriteText(
      "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb \xf0\x9f\x87\xa7\xf0\x9f\x87\xb7 "
      "\xf0\x9f\x91\x8b\xf0\x9f\x8f\xbd A\xe2\x80\x8d" "B");
  run.Console().Flush();
  EXPECT_EQ(run.FinalScreen()->TrimmedRow(1), "\xf0\x9f\x91\xa9 \xf0\x9f\x87\xa7 \xf0\x9f\x91\x8b AB");
}

// A wide character does not fit in column 80: it goes to the next row, as on
// a terminal, and Backspace takes it and the cell it left blank.
TEST(LineInput, AWideCharacterAtTheEdgeGoesToTheNextRow) {
  ScriptedConsole run(std::string(79, 'x') + "\xe4\xb8\xad" "y\n");
  run.Console().ClearScreen();
  // The blank left in column 80 belongs to the screen alone: in the line the wide character
  // follows the 79th x directly.
  EXPECT_EQ(run.Console().ReadTextLine(200), std::string(79, 'x') + "\xe4\xb8\xad" "y");
  run.Console().Flush();
  auto screen = run.FinalScreen();
  EXPECT_EQ(screen->Row(1), std::string(79, 'x') + " ");
  // Three columns are read because the wide character fills columns 1 and 2 of row 2, which puts
  // the y in column 3.
  EXPECT_EQ(screen->Text(1, 2, 3), "\xe4\xb8\xad" "y");

  ScriptedConsole erased(std::string(79, 'x') + "\xe4\xb8\xad\x7f" "z\n");
  erased.Console().ClearScreen();
  EXPECT_EQ(erased.Console().ReadTextLine(200), std::string(79, 'x') + "z");
  erased.Console().Flush();
  screen = erased.FinalScreen();
  // Backspace has brought the cursor back to column 80 of row 1, not merely to the start of row 2,
  // so the z fills the cell that was skipped.
  EXPECT_EQ(screen->Row(1), std::string(79, 'x') + "z");
  EXPECT_EQ(screen->TrimmedRow(2), "");
}

TEST(LineInput, BackspaceReturnsAcrossTheWrap) {
  // 81 characters wrap onto row 2; two Backspaces leave 79 on row 1.
  ScriptedConsole run(std::string(81, 'y') + "\x7f\x7f\n");
  run.Console().ClearScreen();
  EXPECT_EQ(run.Console().ReadTextLine(200), std::string(79, 'y'));
  run.Console().Flush();
  auto screen = run.FinalScreen();
  // The first Backspace clears column 1 of row 2; the second has to step back over the row's edge
  // to clear column 80 of row 1.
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
  // The prompt is 12 characters long, so the typed letter is echoed in column 13. It takes the
  // yellow set after the prompt (14), while the prompt keeps light grey (7).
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
  // Both checks are needed: foreground 0 hides the text only where the background is black too.
  EXPECT_EQ(screen->Colour(1, 1), 0);
  EXPECT_TRUE(screen->BlackBackground(1, 1));
}

}  // namespace
}  // namespace mvz::terminal
