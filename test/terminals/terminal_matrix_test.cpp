// The built program in the terminals people use: tmux, GNU screen as Debian
// sets it up (no alternate screen) and GNU screen with its alternate screen,
// each running the quiz in a real window of 80x25 from a shell, read back as
// the attached client shows it and as the multiplexer itself holds it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "answer_scripts.hpp"
#include "data_directory.hpp"
#include "multiplexer.hpp"
#include "program_run.hpp"
#include "screen_expect.hpp"

namespace mvz::testing {
namespace {

// The shell runs the program and keeps its exit status.
constexpr std::string_view RunQuizCommand = "\"$MVZ\"; echo $? >status";

// Texts of the quiz's screens: none may be left on the terminal or in its
// history once the program is gone.
constexpr std::array QuizTexts{"MERVALOZ",  "Digite o numero", "Qual o Seu Nome", "Candidato",   "Porcentagem",
                               "WARNING",   "SEU Q.I.",        "WINDOW TOO SMALL", "PARTE LOGICA", "ANA SOUZA"};

// Rows as lines: a row filled to the last column goes on in the next (the
// captures trim a blank in the last column, so one short of it counts too).
std::vector<std::string> JoinWrapped(const std::vector<std::string>& rows, std::size_t columns) {
  std::vector<std::string> lines;
  bool continues = false;
  for (const std::string& row : rows) {
    if (continues) {
      lines.back() += row;
    } else {
      lines.push_back(row);
    }
    continues = row.size() + 1 >= columns;
  }
  return lines;
}

// A multiplexer's window with a shell, and the checks of what it shows.
class QuizWindow : public ::testing::Test {
 protected:
  [[nodiscard]] virtual Multiplexer Kind() const = 0;
  // Whether the quiz's screen lies over the shell's (an alternate screen in
  // force), which then shows again as it was.
  [[nodiscard]] virtual bool KeepsTheShellsScreen() const = 0;

  void SetUp() override {
    window = std::make_unique<MultiplexerWindow>(Kind(), dir.Path());
    ASSERT_TRUE(window->WaitForPrompt()) << window->View().Dump();
    modes = window->Modes();
    ASSERT_FALSE(modes.empty());
  }

  // Runs the quiz from the shell, after `settings` ("TERM=dumb").
  void RunTheQuiz(const std::string& settings = "") {
    command = settings + std::string(RunQuizCommand);
    window->RunCommand(command);
  }

  // Starts the quiz and answers `lines` of the road, one at each wait.
  void StartAndAnswer(const Lines& lines) {
    RunTheQuiz();
    for (const std::string& line : lines) {
      ASSERT_TRUE(window->WaitUntilWaiting()) << window->View().Dump();
      window->Type(line + "\r");
    }
    ASSERT_TRUE(window->WaitUntilWaiting()) << window->View().Dump();
  }

  // What of the shell's screen from before the program is still to be seen.
  enum class Before {
    Kept,       // the terminal keeps it under its alternate screen
    Untouched,  // the program drew nothing
    Unknown,    // the window was resized meanwhile, which may move it
  };

  // After the program: the shell's own screen, with its prompt on the last
  // line and the cursor after it; above it what the program or the shell had
  // to say, each from the start of a line, and before that, where the shell's
  // screen from before is kept, its command line; nothing of the quiz on the
  // screen or in the history.
  void ExpectTheShellBack(const std::vector<std::string>& said, Before before = Before::Kept,
                          std::size_t columns = 80) {
    const std::vector<std::string> rows = window->Rows();
    std::vector<std::string> lines = JoinWrapped(rows, columns);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "$") << window->View().Dump();
    const auto promptRow = std::find(rows.rbegin(), rows.rend(), "$");
    EXPECT_EQ(window->View().CursorRow(), static_cast<int>(rows.rend() - promptRow));
    EXPECT_EQ(window->View().CursorColumn(), 3);
    lines.pop_back();
    std::erase(lines, "");
    // Where no alternate screen is in force the program hands back a blank
    // one.
    if ((before == Before::Kept && KeepsTheShellsScreen()) || before == Before::Untouched) {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.front(), "$ " + command) << "the shell's screen as it was";
    }
    std::erase_if(lines, [](const std::string& line) { return line.starts_with("$ "); });
    ASSERT_EQ(lines.size(), said.size()) << window->View().Dump();
    for (std::size_t i = 0; i < said.size(); ++i) {
      EXPECT_TRUE(lines[i].starts_with(said[i])) << '"' << lines[i] << "\" for \"" << said[i] << '"';
    }
    std::vector<std::string> everything = window->History();
    everything.insert(everything.end(), rows.begin(), rows.end());
    for (const std::string& line : everything) {
      for (const char* text : QuizTexts) {
        EXPECT_EQ(line.find(text), std::string::npos) << line;
      }
    }
  }

  DataDirectory dir;
  std::unique_ptr<MultiplexerWindow> window;
  std::string modes;    // stty -g of the window's terminal before the program
  std::string command;  // the last command line typed
};

// GNU screen as Debian sets it up, and as many set it up with background
// erase, has no alternate screen.
bool HasAlternateScreen(Multiplexer kind) {
  return kind != Multiplexer::Screen && kind != Multiplexer::ScreenWithBackgroundErase;
}

class InATerminal : public QuizWindow, public ::testing::WithParamInterface<Multiplexer> {
 protected:
  [[nodiscard]] Multiplexer Kind() const override { return GetParam(); }
  [[nodiscard]] bool KeepsTheShellsScreen() const override { return HasAlternateScreen(GetParam()); }
};

// The score sheet of a candidate who answered everything right, the first in
// the folder.
constexpr std::array<const char*, 24> SheetRows{
    "",
    "       Nome  do  Candidato : ANA SOUZA",
    "",
    "",
    "                            Parte Logica       : 48",
    "                            Total possivel     : 48",
    "                            Porcentagem        : 100%",
    "                            Parte Raciocinio   : 39",
    "                            Total Possivel     : 39",
    "                            Porcentagem        : 100%",
    "                            Parte Memoria      : 7",
    "                            Total possivel     : 7",
    "                            Porcentagem        : 100%",
    "                            Parte Conhecimento : 20",
    "                            Total Possivel     : 20",
    "                            Porcentagem        : 100%",
    "                            Soma  Total        : 114",
    "                            Total Possivel     : 114",
    "                            Porcentagem        : 100%",
    "                            Posicao no Ranking : 1",
    "                            Total Candidatos   : 1",
    "                            Porcentagem        : XXX",
    "",
    "Deseja Imprimir (S/N) :",
};

void ExpectTheScoreSheet(const VtScreen& sheet) {
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(sheet.TrimmedRow(row), SheetRows[static_cast<std::size_t>(row - 1)]) << "row " << row;
  }
  EXPECT_EQ(sheet.TrimmedRow(25), "");
  ExpectTexts(sheet, {{8, 2, "Nome  do  Candidato :", 15}, {30, 2, "ANA SOUZA", 14},
                      {29, 20, "Posicao no Ranking", 5}, {48, 20, ":", 7}, {50, 20, "1", 2},
                      {29, 21, "Total Candidatos   : 1", 15}, {29, 22, "Porcentagem        : XXX", 15},
                      {1, 24, "Deseja Imprimir (S/N) :", 7}});
  // Each block: its label in its colour, ": " light grey, the score green,
  // then the maximum and percentage lines, light grey (white for the total).
  const struct {
    int row;
    int label;
    int detail;
  } blocks[] = {{5, 12, 7}, {8, 11, 7}, {11, 14, 7}, {14, 2, 7}, {17, 11, 15}};
  for (const auto& block : blocks) {
    EXPECT_EQ(sheet.Colour(29, block.row), block.label) << "row " << block.row;
    EXPECT_EQ(sheet.Colour(48, block.row), 7) << "row " << block.row;
    EXPECT_EQ(sheet.Colour(50, block.row), 2) << "row " << block.row;
    for (int row = block.row + 1; row <= block.row + 2; ++row) {
      for (int column : {29, 48, 50}) {
        EXPECT_EQ(sheet.Colour(column, row), block.detail) << column << "," << row;
      }
    }
  }
  EXPECT_EQ(sheet.CursorColumn(), 25);
  EXPECT_EQ(sheet.CursorRow(), 24);
}

// A whole test looks as it does in libvterm, every cell of every screen
// (text, colour, and palette black behind each cell, with no trace of what
// was there before); afterwards nothing of it is left on the terminal or in
// its history, the prompt is back and the terminal's modes are as they were.
TEST_P(InATerminal, AWholeTestLooksAsInTheEmulatorAndLeavesNoTrace) {
  const Lines road = RoadOf(Answers{});
  DataDirectory expectedDir;
  const auto expected = RunWholeProgram(Typed(road), expectedDir);
  ASSERT_EQ(expected.exitStatus, 0);

  RunTheQuiz();
  for (std::size_t wait = 0; wait < road.size(); ++wait) {
    SCOPED_TRACE("wait " + std::to_string(wait));
    ASSERT_TRUE(window->WaitUntilWaiting()) << window->View().Dump();
    ExpectSameScreen(*expected.screen->ScreenAtWait(wait), window->View());
    if (::testing::Test::HasFatalFailure()) return;
    if (wait == road.size() - 4) ExpectTheScoreSheet(window->View());
    window->Type(road[wait] + "\r");
  }
  ASSERT_TRUE(window->WaitForPrompt()) << window->View().Dump();
  EXPECT_EQ(window->LastStatus(), 0);
  EXPECT_EQ(dir.Read("MVZ.DAD"), "-1       \r\n114 ANA SOUZA 48/39/7/20\r\n-1       \r\n");
  ExpectTheShellBack({});
  EXPECT_EQ(window->Modes(), modes);
}

// Every way out: the terminal's modes back, the quiz gone from the screen
// and the history, what is still to be read on a line of its own, and the
// prompt on a fresh line.
TEST_P(InATerminal, EveryWayOutGivesTheTerminalBack) {
  const struct {
    const char* what;
    std::vector<std::string> keys;  // typed at the opening screen, a wait between
    int signal;                     // then sent, if any
    int status;                     // as the shell saw it
    std::vector<std::string> said;  // the lines left, from their start
  } ways[] = {
      {"the closing screen", {"3\r", "x\r"}, 0, 0, {}},
      {"Ctrl-C", {"\x03"}, 0, 255, {"^C"}},
      {"Ctrl-D", {"\x04"}, 0, 100, {"Runtime error 100 at ", "mvz: "}},
      {"SIGTERM", {}, SIGTERM, 128 + SIGTERM, {}},
      {"SIGHUP", {}, SIGHUP, 128 + SIGHUP, {}},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    RunTheQuiz();
    for (const std::string& keys : way.keys) {
      ASSERT_TRUE(window->WaitUntilWaiting()) << window->View().Dump();
      window->Type(keys);
    }
    if (way.signal != 0) {
      ASSERT_TRUE(window->WaitUntilWaiting()) << window->View().Dump();
      window->SignalProgram(way.signal);
    }
    ASSERT_TRUE(window->WaitForPrompt()) << window->View().Dump();
    EXPECT_EQ(window->LastStatus(), way.status);
    std::vector<std::string> said = way.said;
    // The shell may name the signal that ended its job, on a line of its own.
    const auto rows = window->Rows();
    for (const char* named : {"Terminated", "Hangup"}) {
      if (std::find(rows.begin(), rows.end(), named) != rows.end()) said.emplace_back(named);
    }
    ExpectTheShellBack(said);
    EXPECT_EQ(window->Modes(), modes);
    window->RunCommand("clear");
    ASSERT_TRUE(window->WaitForPrompt());
  }
}

// Ctrl-Z gives the terminal back to the shell, with its own screen; fg
// brings the quiz back as it was.
TEST_P(InATerminal, CtrlZGivesTheShellItsScreenAndFgBringsTheQuizBack) {
  DataDirectory expectedDir;
  const auto expected = RunWholeProgram("", expectedDir);
  RunTheQuiz();
  ASSERT_TRUE(window->WaitUntilWaiting());
  window->Type("\x1a");
  ASSERT_TRUE(window->WaitForPrompt()) << window->View().Dump();
  EXPECT_EQ(window->Modes(), modes) << "cooked again while stopped";
  for (const std::string& row : window->Rows()) {
    for (const char* text : QuizTexts) {
      EXPECT_EQ(row.find(text), std::string::npos) << row;
    }
  }
  window->RunCommand("fg; echo $? >status");  // fg's status is the job's
  ASSERT_TRUE(window->WaitUntilWaiting()) << window->View().Dump();
  ExpectSameScreen(*expected.screen->ScreenAtWait(0), window->View());
  window->Type("3\r");
  ASSERT_TRUE(window->WaitUntilWaiting());
  window->Type("x\r");
  ASSERT_TRUE(window->WaitForPrompt());
  EXPECT_EQ(window->LastStatus(), 0);
  EXPECT_EQ(window->Modes(), modes);
}

// At the name prompt, with the keys these terminals really send: Alt-b and
// Alt-f change nothing; text another program writes on the terminal goes with
// Ctrl-L and the next key echoes at the answer; a lone Esc erases the line; a
// decomposed accent, a Tab, wide characters and an emoji sequence reach the
// screen and the register whole.
TEST_P(InATerminal, TheNamePromptKeepsEveryTypedCharacter) {
  const std::string Woman = "\xf0\x9f\x91\xa9";                        // U+1F469
  const std::string Coder = Woman + "\xe2\x80\x8d\xf0\x9f\x92\xbb";  // U+200D U+1F4BB
  Lines road = RoadOf(Answers{});
  const std::size_t name = road.size() - 5;
  StartAndAnswer(Lines(road.begin(), road.begin() + static_cast<std::ptrdiff_t>(name)));
  if (HasFatalFailure()) return;
  const std::string prompt = "               Qual o Seu Nome (22 Carac.) : ";
  const auto expectRow12 = [&](const std::string& typed, int cursorColumn) {
    std::string row = prompt + typed;
    row.erase(row.find_last_not_of(' ') + 1);
    window->WaitUntilShown([&](const VtScreen& view) {
      return view.TrimmedRow(12) == row && view.CursorRow() == 12 && view.CursorColumn() == cursorColumn;
    });
    EXPECT_EQ(window->View().TrimmedRow(12), row) << window->View().Dump();
    EXPECT_EQ(window->View().CursorRow(), 12);
    EXPECT_EQ(window->View().CursorColumn(), cursorColumn);
  };

  window->Type("ANA SOUZA");
  ASSERT_TRUE(window->WaitUntilWaiting());
  expectRow12("ANA SOUZA", 55);
  for (const char* alt : {"\x1b" "b", "\x1b" "f", "\x1b" "b\x1b" "b"}) {
    window->Type(alt);
    ASSERT_TRUE(window->WaitUntilWaiting());
    expectRow12("ANA SOUZA", 55);
  }
  EXPECT_EQ(window->View().Colour(46, 12), 2) << "typed in green";

  const std::vector<std::string> before = window->Rows();
  window->WriteToTerminal("\r\nMessage from root: the lab closes at six\r\n");
  ASSERT_TRUE(window->WaitUntilWaiting());
  const std::vector<std::string> written = window->Rows();
  ASSERT_TRUE(std::find(written.begin(), written.end(), "Message from root: the lab closes at six") != written.end())
      << window->View().Dump();
  window->Type("\x0c");
  ASSERT_TRUE(window->WaitUntilWaiting());
  EXPECT_EQ(window->Rows(), before);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_TRUE(window->View().BlackBackground(column, row)) << column << "," << row;
    }
  }
  expectRow12("ANA SOUZA", 55);
  window->Type("!");
  ASSERT_TRUE(window->WaitUntilWaiting());
  expectRow12("ANA SOUZA!", 56);

  window->Type("\x1b");  // alone: the line is erased
  ASSERT_TRUE(window->WaitUntilWaiting());
  expectRow12("", 46);

  // JOSE, a combining acute, a Tab, two CJK characters, then emoji joined
  // by U+200D (shown by the first, stored whole).
  window->Type("JOSE\xcc\x81\t\xe4\xb8\xad\xe6\x96\x87" + Coder);
  ASSERT_TRUE(window->WaitUntilWaiting()) << window->View().Dump() << "rows:\n" << [&] { std::string r; for (auto& x : window->Rows()) r += x + "|\n"; return r; }();
  expectRow12("JOS\xc3\x89 \xe4\xb8\xad\xe6\x96\x87" + Woman, 57);
  EXPECT_EQ(window->View().Colour(52, 12), 2);
  window->Type("\r");
  ASSERT_TRUE(window->WaitUntilWaiting());
  EXPECT_EQ(window->View().TrimmedRow(2), "       Nome  do  Candidato : JOS\xc3\x89 \xe4\xb8\xad\xe6\x96\x87" + Woman);
  EXPECT_EQ(window->View().Colour(35, 2), 14);
  for (std::size_t wait = name + 1; wait < road.size(); ++wait) {
    window->Type(road[wait] + "\r");
    if (wait + 1 < road.size()) {
      ASSERT_TRUE(window->WaitUntilWaiting());
    }
  }
  ASSERT_TRUE(window->WaitForPrompt());
  EXPECT_EQ(window->LastStatus(), 0);
  EXPECT_EQ(dir.Read("MVZ.DAD"),
            "-1       \r\n114 JOS\xc3\x89 \xe4\xb8\xad\xe6\x96\x87" + Coder + " 48/39/7/20\r\n-1       \r\n");
}

// A terminal the quiz cannot drive gets one line and nothing drawn.
TEST_P(InATerminal, TermDumbIsRefusedWithOneLine) {
  RunTheQuiz("TERM=dumb ");
  ASSERT_TRUE(window->WaitForPrompt()) << window->View().Dump();
  EXPECT_EQ(window->LastStatus(), 3);
  ExpectTheShellBack({"mvz: terminal type 'dumb' cannot place the cursor; the quiz needs a terminal that places "
                      "the cursor and shows colours, such as xterm, linux, tmux or screen"},
                     Before::Untouched);
  EXPECT_EQ(window->Modes(), modes);
  EXPECT_EQ(dir.Read("MVZ.DAD"), StartingRegister);
}

// At the opening prompt: an X10 mouse report (what a click sends where a
// program left mouse tracking on) types nothing; after another program
// selected the line-drawing set, Ctrl-L draws the screen in ASCII again.
TEST_P(InATerminal, AMouseReportTypesNothingAndCtrlLDrawsInAsciiAgain) {
  DataDirectory expectedDir;
  const auto expected = RunWholeProgram("", expectedDir);
  RunTheQuiz();
  ASSERT_TRUE(window->WaitUntilWaiting()) << window->View().Dump();
  const std::vector<std::string> opening = window->Rows();
  // A press and a release of the first button at column 40, row 10.
  window->TypePastTheClient("\x1b[M H*\x1b[M#H*");
  ASSERT_TRUE(window->WaitUntilWaiting());
  EXPECT_EQ(window->Rows(), opening) << "nothing typed";
  ExpectSameScreen(*expected.screen->ScreenAtWait(0), window->View());

  window->WriteToTerminal("\x1b(0");
  ASSERT_TRUE(window->WaitUntilWaiting());
  window->Type("\x0c");
  // A screen in line-drawing glyphs may never settle: the window's copy and
  // the client tell them apart otherwise. What it shows is checked anyway.
  EXPECT_TRUE(window->WaitUntilWaiting());
  window->WaitUntilShown([&](const VtScreen& view) { return view.TrimmedRow(22) == "      Digite o numero :"; });
  EXPECT_EQ(window->Rows(), opening) << window->View().Dump();
  ExpectSameScreen(*expected.screen->ScreenAtWait(0), window->View());
  window->Type("3\r");
  ASSERT_TRUE(window->WaitUntilWaiting());
  window->Type("x\r");
  ASSERT_TRUE(window->WaitForPrompt()) << window->View().Dump();
  EXPECT_EQ(window->LastStatus(), 0) << "3 chose the way out: no mouse byte before it";
}

// The terminals whose entries cannot show the quiz: one line each, on a row
// of its own after what the shell had on the cursor's row.
TEST_P(InATerminal, TerminalsWithoutAnsiCursorOrColoursAreRefusedWithOneLine) {
  const struct {
    const char* term;
    const char* why;
  } refused[] = {
      {"vt52", "places the cursor otherwise than the ANSI way"},
      {"vt100", "shows no colours (the quiz hides what is typed at its pauses in black)"},
      {"xterm-mono", "shows no colours (the quiz hides what is typed at its pauses in black)"},
  };
  for (const auto& terminal : refused) {
    SCOPED_TRACE(terminal.term);
    RunTheQuiz("printf abc; TERM=" + std::string(terminal.term) + " ");
    ASSERT_TRUE(window->WaitForPrompt()) << window->View().Dump();
    EXPECT_EQ(window->LastStatus(), 3);
    ExpectTheShellBack({"abc", "mvz: terminal type '" + std::string(terminal.term) + "' " + terminal.why +
                                   "; the quiz needs a terminal that places the cursor and shows colours, such as "
                                   "xterm, linux, tmux or screen"},
                       Before::Untouched);
    EXPECT_EQ(window->Modes(), modes);
    EXPECT_EQ(dir.Read("MVZ.DAD"), StartingRegister);
    window->RunCommand("clear");
    ASSERT_TRUE(window->WaitForPrompt());
  }
}

// What the program says as it leaves starts at column 1 of a row of its own,
// also where the shell left the cursor after other text (the alternate
// screen brings that row back as it was).
TEST_P(InATerminal, WhatIsSaidOnLeavingStandsOnARowOfItsOwn) {
  const struct {
    const char* what;
    const char* keys;
    int status;
    std::vector<std::string> said;
  } ways[] = {
      {"Ctrl-C", "\x03", 255, {"^C"}},
      {"Ctrl-D", "\x04", 100, {"Runtime error 100 at ", "mvz: "}},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    RunTheQuiz("printf abc; ");
    ASSERT_TRUE(window->WaitUntilWaiting()) << window->View().Dump();
    window->Type(way.keys);
    ASSERT_TRUE(window->WaitForPrompt()) << window->View().Dump();
    EXPECT_EQ(window->LastStatus(), way.status);
    std::vector<std::string> said = way.said;
    if (KeepsTheShellsScreen()) said.insert(said.begin(), "abc");
    ExpectTheShellBack(said);
    EXPECT_EQ(window->Modes(), modes);
    window->RunCommand("clear");
    ASSERT_TRUE(window->WaitForPrompt());
  }
}

// In a window of 60x20 the notice asks for a larger one; Ctrl-C then clears
// the small window and leaves "^C" on a line of its own, with nothing of the
// quiz's 80x25 frame drawn into it.
TEST_P(InATerminal, CtrlCAtTheSmallWindowNoticeLeavesAClearWindow) {
  RunTheQuiz();
  ASSERT_TRUE(window->WaitUntilWaiting());
  window->Resize(20, 60);
  ASSERT_TRUE(window->WaitUntilWaiting());
  std::vector<std::string> rows = window->Rows();
  for (int again = 0; rows[9].empty() && again < 1000; ++again) {  // the notice follows the resize's signal
    ASSERT_TRUE(window->WaitUntilWaiting());
    rows = window->Rows();
  }
  ASSERT_EQ(rows.size(), 20u);
  for (std::size_t row = 0; row < rows.size(); ++row) {
    // The tests' C locale: the notice is in English.
    const std::string wanted = row == 8    ? std::string(22, ' ') + "WINDOW TOO SMALL"
                               : row == 9  ? std::string(13, ' ') + "Make the window 80 x 24 or larger."
                               : row == 10 ? std::string(23, ' ') + "(now 60 x 20)"
                                           : "";
    EXPECT_EQ(rows[row], wanted) << "row " << row + 1 << "\n" << window->View().Dump();
  }
  // The client may show the notice a moment after the window holds it.
  ASSERT_TRUE(window->WaitUntilWaiting());
  EXPECT_EQ(window->View().Colour(23, 9), 15);
  window->Type("\x03");
  ASSERT_TRUE(window->WaitForPrompt()) << window->View().Dump();
  EXPECT_EQ(window->LastStatus(), 255);
  ExpectTheShellBack({"^C"}, Before::Unknown, 60);
  EXPECT_EQ(window->Modes(), modes);
}

// Setups where no alternate screen is in force although TERM names one, or
// TERM names a terminal that has none, or the window is larger than 80x25.
struct WithoutAlternateScreen {
  const char* name;
  Multiplexer kind;
  const char* settings;  // before the command: the TERM set inside the window
  int rows;
  int columns;
};

class WithoutAnAlternateScreen : public QuizWindow, public ::testing::WithParamInterface<WithoutAlternateScreen> {
 protected:
  [[nodiscard]] Multiplexer Kind() const override { return GetParam().kind; }
  [[nodiscard]] bool KeepsTheShellsScreen() const override { return false; }
};

// The quiz's 80x25 cells as the emulator shows them, and beside and below
// them in a larger window nothing at all.
void ExpectTheQuizAlone(const VtScreen& expected, const VtScreen& shown, int rows, int columns) {
  if (rows == 25 && columns == 80) {
    ExpectSameScreen(expected, shown);
    return;
  }
  for (int row = 1; row <= 25; ++row) {
    ASSERT_EQ(shown.Text(1, row, 80), expected.Row(row)) << "row " << row << "\n" << shown.Dump();
    for (int column = 1; column <= 80; ++column) {
      if (expected.Text(column, row, 1) != " ") {
        ASSERT_EQ(shown.Colour(column, row), expected.Colour(column, row)) << "column " << column << " row " << row;
      }
      ASSERT_TRUE(shown.BlackBackground(column, row)) << "column " << column << " row " << row;
    }
    const std::string beside = shown.Text(81, row, columns - 80);
    ASSERT_EQ(beside.find_first_not_of(' '), std::string::npos) << "row " << row << ": " << beside;
  }
  for (int row = 26; row <= rows; ++row) ASSERT_EQ(shown.TrimmedRow(row), "") << "row " << row;
  EXPECT_EQ(shown.CursorColumn(), expected.CursorColumn());
  EXPECT_EQ(shown.CursorRow(), expected.CursorRow());
}

// A whole test, on a window the shell has filled beforehand: every screen as
// in the emulator with nothing of the shell's beside or below it, and
// afterwards no row of the quiz on the screen or in the history.
TEST_P(WithoutAnAlternateScreen, AWholeTestHoldsOnlyTheQuizAndLeavesNoTrace) {
  const WithoutAlternateScreen& setup = GetParam();
  const Lines road = RoadOf(Answers{});
  DataDirectory expectedDir;
  const auto expected = RunWholeProgram(Typed(road), expectedDir);
  ASSERT_EQ(expected.exitStatus, 0);

  if (setup.rows != 25 || setup.columns != 80) {
    window->Resize(setup.rows, setup.columns);
    window->RunCommand("clear");
    ASSERT_TRUE(window->WaitForPrompt()) << window->View().Dump();
  }
  // Lines wider than 80 columns, more than the window holds.
  window->RunCommand("i=0; while [ $i -lt 60 ]; do printf 'shell %02d %0120d\\n' $i 0; i=$((i+1)); done");
  ASSERT_TRUE(window->WaitForPrompt()) << window->View().Dump();

  RunTheQuiz(setup.settings);
  for (std::size_t wait = 0; wait < road.size(); ++wait) {
    SCOPED_TRACE("wait " + std::to_string(wait));
    ASSERT_TRUE(window->WaitUntilWaiting()) << window->View().Dump();
    ExpectTheQuizAlone(*expected.screen->ScreenAtWait(wait), window->View(), setup.rows, setup.columns);
    if (::testing::Test::HasFatalFailure()) return;
    window->Type(road[wait] + "\r");
  }
  ASSERT_TRUE(window->WaitForPrompt()) << window->View().Dump();
  EXPECT_EQ(window->LastStatus(), 0);
  EXPECT_EQ(dir.Read("MVZ.DAD"), "-1       \r\n114 ANA SOUZA 48/39/7/20\r\n-1       \r\n");
  ExpectTheShellBack({}, Before::Kept, static_cast<std::size_t>(setup.columns));
  EXPECT_EQ(window->Modes(), modes);
}

INSTANTIATE_TEST_SUITE_P(
    Setups, WithoutAnAlternateScreen,
    ::testing::Values(
        // GNU screen ignores xterm's alternate screen, and erases in its own
        // background although the entry says bce.
        WithoutAlternateScreen{"screen_term_xterm", Multiplexer::Screen, "TERM=xterm-256color ", 25, 80},
        // The Linux console's entry has no alternate screen.
        WithoutAlternateScreen{"tmux_term_linux", Multiplexer::Tmux, "TERM=linux ", 25, 80},
        WithoutAlternateScreen{"screen_132x50", Multiplexer::Screen, "", 50, 132},
        WithoutAlternateScreen{"screen_bce_132x50", Multiplexer::ScreenWithBackgroundErase, "", 50, 132}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Multiplexers, InATerminal,
                         ::testing::Values(Multiplexer::Tmux, Multiplexer::Screen,
                                           Multiplexer::ScreenWithAlternateScreen,
                                           Multiplexer::ScreenWithBackgroundErase),
                         [](const auto& info) { return NameOf(info.param); });

}  // namespace
}  // namespace mvz::testing
