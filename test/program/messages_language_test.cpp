// The program's own words (the options' texts, the standard-error lines and
// their advice, the notices) are in the language of the candidate's locale,
// Portuguese (Brazil) from its catalogue and English otherwise; the quiz's
// screens, its run-time error line and the printed report are the same
// bytes in every locale.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "answer_scripts.hpp"
#include "child_process.hpp"
#include "compiled_locale.hpp"
#include "data_directory.hpp"
#include "stuck_printer.hpp"

namespace mvz::testing {
namespace {

// Runs the program with a locale set in its environment and compares its words with fixed English
// and Portuguese texts. Typed joins a road into standard input, a line feed after each answer, and
// In turns an optional CompiledLocale into the environment of a run. Two tests also compare whole
// outputs between locales, so a translated word on a quiz screen shows up as a difference. The
// last test uses a pseudo-terminal instead of pipes, because it has to see notices while the
// program is kept waiting by a held lock or a stuck printer.
std::string Typed(const Lines& road) {
  std::string typed;
  for (const auto& line : road) typed += line + "\n";
  return typed;
}

// The environment of a run in `locale` ("" for the tests' own C.UTF-8).
std::vector<std::string> In(const std::optional<CompiledLocale>& locale, std::vector<std::string> more = {}) {
  std::vector<std::string> environment = locale ? locale->Environment() : std::vector<std::string>{};
  environment.insert(environment.end(), more.begin(), more.end());
  return environment;
}

TEST(MessagesLanguage, OptionsSpeakPortugueseInABrazilianLocale) {
  const CompiledLocale brazil("pt_BR.UTF-8");
  DataDirectory dir;
  const Finished help = RunWithPipes(dir.Path(), "", brazil.Environment(), {}, {"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_TRUE(help.output.starts_with("Uso: mvz [--help | --version | --new]\n")) << help.output;
  for (const char* words : {"\n  --new      grava um novo cadastro e um novo ranking na pasta atual\n",
                            "\nPara começar numa pasta vazia:  mvz --new  e depois  mvz\n",
                            "\nInforme erros para: desenvolvedores do mvz <mvz-devel@users.noreply.example>\n"}) {
    EXPECT_NE(help.output.find(words), std::string::npos) << words << "\n" << help.output;
  }
  for (const char* english : {"Usage", "With no option", "write a new register", "Quick start", "Report bugs"}) {
    EXPECT_EQ(help.output.find(english), std::string::npos) << english << "\n" << help.output;
  }

  const Finished version = RunWithPipes(dir.Path(), "", brazil.Environment(), {}, {"--version"});
  EXPECT_TRUE(version.output.starts_with("mvz 1.0\nCopyright (c) 2026 Os desenvolvedores do mvz\n")) << version.output;

  const Finished misuse = RunWithPipes(dir.Path(), "", brazil.Environment(), {}, {"--foo"});
  EXPECT_EQ(misuse.exitStatus, 2);
  EXPECT_EQ(misuse.errors, "mvz: opção não reconhecida '--foo'\nTente 'mvz --help' para mais informações.\n");

  const Finished taken = RunWithPipes(dir.Path(), "", brazil.Environment(), {}, {"--new"});
  EXPECT_EQ(taken.exitStatus, 1);
  EXPECT_EQ(taken.errors, "mvz: MVZ.DAD já existe em " + dir.Path().string() + "; nada foi gravado\n");
}

// The program as the build leaves it, not installed and with no folder of
// catalogues named, finds the catalogue its build made beside it: `make run`
// and build/mvz speak the candidate's language.
TEST(MessagesLanguage, ProgramOfTheBuildFindsTheCatalogueBuiltBesideIt) {
  const CompiledLocale brazil("pt_BR.UTF-8");
  std::vector<std::string> unnamed = brazil.Environment();
  unnamed.emplace_back("MVZ_LOCALEDIR=");  // empty: the program chooses
  DataDirectory dir;
  const Finished help = RunWithPipes(dir.Path(), "", unnamed, {}, {"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_TRUE(help.output.starts_with("Uso: mvz [--help | --version | --new]\n")) << help.output;
  const Finished misuse = RunWithPipes(dir.Path(), "", unnamed, {}, {"--foo"});
  EXPECT_EQ(misuse.errors, "mvz: opção não reconhecida '--foo'\nTente 'mvz --help' para mais informações.\n");
}

// A failure's standard-error line in each language; the run-time error line
// itself is the quiz's own and stays as it is.
TEST(MessagesLanguage, FailureLinesSpeakTheLocalesLanguage) {
  struct Case {
    const char* what;
    std::function<void(const DataDirectory&)> make;
    std::string input;
    std::vector<std::string> environment;
    int code;
    std::string english;     // what the line holds in English
    std::string portuguese;  // and in Portuguese
  };
  Answers printing;
  printing.print = "S";
  const std::vector<Case> cases{
      {"both files missing", [](auto& d) { d.Remove("MVZ.DAD"); d.Remove("MVZ.SAI"); }, "3\n.\n", {}, 2,
       "; neither MVZ.DAD nor MVZ.SAI is there: start a new pair there with 'mvz --new', or go to the folder "
       "that holds them\n",
       "; nem MVZ.DAD nem MVZ.SAI estão nesta pasta: crie um novo par nela com 'mvz --new', ou vá para a pasta "
       "que os contém\n"},
      {"the ranking missing", [](auto& d) { d.Remove("MVZ.SAI"); }, "3\n.\n", {}, 2,
       "; MVZ.SAI belongs with MVZ.DAD, which is still there: put MVZ.SAI back from a copy, or start a new "
       "pair in an empty folder with 'mvz --new'\n",
       "; MVZ.SAI faz par com MVZ.DAD, que ainda está na pasta: restaure MVZ.SAI a partir de uma cópia, ou "
       "crie um novo par numa pasta vazia com 'mvz --new'\n"},
      {"a damaged register line", [](auto& d) { d.Write("MVZ.DAD", "-1       \r\nabc\r\n"); },
       Typed(RoadOf(Answers{})), {}, 106,
       "mvz: MVZ.DAD line 2: \"abc\" is not a number; mend or remove that line; the result is recorded in "
       "MVZ.DAD; the next test brings the ranking up to date\n",
       "mvz: MVZ.DAD, linha 2: \"abc\" não é um número; corrija ou remova essa linha; o resultado está gravado em "
       "MVZ.DAD; o próximo teste atualiza o ranking\n"},
      {"the input ended", {}, "2\n", {}, 100,
       "mvz: the keyboard input ended before the quiz did; every answer is a line ended with Enter\n",
       "mvz: a entrada do teclado acabou antes do fim do teste; cada resposta é uma linha terminada com Enter\n"},
      {"a printer that cannot be opened", {}, Typed(RoadOf(printing)), {"MVZ_PRINTER=/nonexistent/LPT1"}, 160,
       ", or set MVZ_PRINTER to a printer or file; the result is recorded in MVZ.DAD; the next test brings the "
       "ranking up to date\n",
       ", ou indique em MVZ_PRINTER uma impressora ou arquivo; o resultado está gravado em MVZ.DAD; o próximo "
       "teste atualiza o ranking\n"},
  };
  const CompiledLocale brazil("pt_BR.UTF-8");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string lines[2];
    std::string screens[2];
    for (const bool portuguese : {false, true}) {
      DataDirectory dir;
      if (c.make) c.make(dir);
      std::vector<std::string> environment = portuguese ? brazil.Environment() : std::vector<std::string>{};
      environment.insert(environment.end(), c.environment.begin(), c.environment.end());
      const Finished run = RunWithPipes(dir.Path(), c.input, environment);
      EXPECT_EQ(run.exitStatus, c.code);
      const std::string& expected = portuguese ? c.portuguese : c.english;
      EXPECT_TRUE(run.errors.starts_with("mvz: ") && run.errors.ends_with(expected)) << run.errors;
      lines[portuguese] = run.errors;
      screens[portuguese] = run.output;
    }
    EXPECT_EQ(screens[0], screens[1]) << "the screens and the run-time error line do not change";
    char message[32];
    std::snprintf(message, sizeof message, "Runtime error %03d at ", c.code);
    EXPECT_NE(screens[0].find(message), std::string::npos) << screens[0];
  }
}

// The quiz's screens and its printed report are the same bytes in every
// locale: only the program's own words change.
TEST(MessagesLanguage, ScreensAndReportAreTheSameBytesInEveryLocale) {
  Answers answers;
  answers.print = "S";
  // Plain ASCII, so the stored name has the same bytes in ISO-8859-1 and UTF-8; an accented letter
  // would make the register differ between the locales.
  answers.name = "ANA";
  const std::string road = Typed(RoadOf(answers));
  // Filled by the first run, in C.UTF-8, and the yardstick for the three that follow.
  std::optional<std::string> first, firstPaper, firstRegister;
  for (const char* name : {"", "pt_BR.UTF-8", "pt_BR.ISO-8859-1", "en_US.UTF-8"}) {
    SCOPED_TRACE(*name == '\0' ? "C.UTF-8" : name);
    std::optional<CompiledLocale> locale;
    if (*name != '\0') locale.emplace(name);
    DataDirectory dir;
    // Through the help pages first, then the whole test.
    const Finished run = RunWithPipes(dir.Path(), "1\n1\nx\n2\nx\n3\nx\n4\n" + road, In(locale));
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_TRUE(run.errors.empty()) << run.errors;
    if (!first) {
      first = run.output;
      firstPaper = dir.Read("LPT1");
      firstRegister = dir.Read("MVZ.DAD");
      continue;
    }
    // EXPECT_TRUE on == instead of EXPECT_EQ keeps a failure from printing two whole runs of
    // screen bytes.
    EXPECT_TRUE(run.output == *first) << "the screens differ";
    EXPECT_EQ(dir.Read("LPT1"), *firstPaper);
    EXPECT_EQ(dir.Read("MVZ.DAD"), *firstRegister);
  }
}

// Road indices of the waits.
constexpr std::size_t PrintWait = 60;
constexpr std::size_t EndMarkerWait = 62;  // the blank screen whose line leads to the rebuild

TEST(MessagesLanguage, NoticesOfALongWaitSpeakTheLocalesLanguage) {
  MVZ_SKIP_WITHOUT_PSEUDO_TERMINALS();
  struct Case {
    const char* locale;  // "" for the tests' own C.UTF-8
    const char* lockNotice;
    const char* printerNotice;
  };
  const Case cases[] = {
      {"", "Waiting for another candidate to finish... (Ctrl-C ends the wait)",
       "Waiting for the printer... (Ctrl-C ends the wait)"},
      {"pt_BR.UTF-8", "Aguardando outro candidato terminar... (Ctrl-C encerra a espera)",
       "Aguardando a impressora... (Ctrl-C encerra a espera)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.locale == '\0' ? "C.UTF-8" : c.locale);
    std::optional<CompiledLocale> locale;
    if (*c.locale != '\0') locale.emplace(c.locale);
    const Lines road = RoadOf(Answers{});

    // Another candidate's run holds the rebuild's lock at the end marker.
    DataDirectory dir;
    const int held = open((dir.Path() / "MVZ.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(fchmod(held, 0600), 0);  // as the program makes it beside a 0644 register
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);
    {
      PtySession pty(dir.Path(), In(locale));
      for (std::size_t wait = 0; wait <= EndMarkerWait && pty.WaitUntilWaiting(); ++wait) pty.Type(road[wait] + "\r");
      ASSERT_TRUE(pty.WaitForOutput(c.lockNotice)) << pty.Screen().Dump();
      EXPECT_EQ(pty.Screen().TrimmedRow(25), c.lockNotice);
      pty.Type("\x03");
      EXPECT_EQ(pty.WaitForExit().exitStatus, 255);
    }
    close(held);

    // A printer that takes no data.
    DataDirectory other;
    StuckPrinter printer(other.Path() / "spool");
    Answers printing;
    printing.print = "S";
    const Lines printingRoad = RoadOf(printing);
    PtySession pty(other.Path(), In(locale, {"MVZ_PRINTER=spool"}));
    for (std::size_t wait = 0; wait <= PrintWait && pty.WaitUntilWaiting(); ++wait) {
      pty.Type(printingRoad[wait] + "\r");
    }
    ASSERT_TRUE(pty.WaitForOutput(c.printerNotice)) << pty.Screen().Dump();
    EXPECT_EQ(pty.Screen().TrimmedRow(25), c.printerNotice);
    pty.Type("\x03");
    EXPECT_EQ(pty.WaitForExit().exitStatus, 255);
  }
}

}  // namespace
}  // namespace mvz::testing
