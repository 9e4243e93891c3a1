// The closing screen, the last of every run that does not fail.
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "answer_scripts.hpp"
#include "program_run.hpp"
#include "screen_expect.hpp"

namespace mvz::testing {
namespace {

TEST(ClosingScreen, ShowsCreditsAndNotice) {
  DataDirectory dir;
  auto run = RunWholeProgram("3\nfim\n", dir);
  ASSERT_EQ(run.screen->Waits(), 2u);
  auto screen = run.screen->ScreenAtWait(1);
  ExpectTexts(*screen, {
      {7, 1, "KALDOVETRANIX", 11},
      {21, 1, "- O MAIOR ACERVO DE PROGRAMAS UTILITARIOS DO", 7},
      {66, 1, "B", 2}, {67, 1, "R", 14}, {68, 1, "A", 2},
      {69, 1, "S", 14}, {70, 1, "I", 2}, {71, 1, "L", 14},
      {38, 6, "^", 14},
      {34, 8, "PRESIDENTE", 15},
      {32, 10, "TAVRO   QUENSK", 11},
      {28, 12, "REPRESENTANTE DE VENDAS", 7},
      {23, 14, "ORVANDE FALKROV", 14}, {43, 14, "&", 2}, {49, 14, "ZUMIR FALKROV", 14},
      {35, 19, "WARNING", 12},
  });
  EXPECT_EQ(screen->TrimmedRow(14).size(), 61u);
  ExpectEmptyRows(*screen, {2, 3, 4, 5, 7, 9, 11, 13, 15, 16, 17, 18, 20, 21, 23});
  const std::string notice = screen->TrimmedRow(22);
  EXPECT_FALSE(notice.empty());
  EXPECT_LT(notice.size(), 80u) << "one line";
  EXPECT_NE(notice.find("LICENCA MIT"), std::string::npos) << "names the licence: " << notice;
  EXPECT_EQ(notice.find("NAO O VENDA"), std::string::npos) << "the MIT licence allows selling";
  for (std::size_t c = 0; c < notice.size(); ++c) {
    EXPECT_LT(static_cast<unsigned char>(notice[c]), 0x80) << "plain ASCII";
    if (notice[c] != ' ') {
      EXPECT_EQ(screen->Colour(static_cast<int>(c) + 1, 22), 7);
    }
  }
  EXPECT_EQ(screen->CursorRow(), 23);
  EXPECT_EQ(screen->CursorColumn(), 1);

  auto last = run.screen->FinalScreen();
  EXPECT_EQ(last->Text(1, 23, 3), "fim");
  EXPECT_EQ(last->Colour(1, 23), 7) << "the last line is typed visibly";
  EXPECT_EQ(run.exitStatus, 0);
}

TEST(ClosingScreen, EnterAloneTakesOneMoreLine) {
  DataDirectory dir;
  auto run = RunWholeProgram("3\n\n\n", dir);
  EXPECT_EQ(run.screen->Waits(), 3u);
  EXPECT_EQ(run.exitStatus, 0);
  auto cut = RunWholeProgram("3\n\n", dir);
  EXPECT_EQ(cut.exitStatus, 100) << "the second line never came";
}

// A test whose rebuild could not have the ranking's lock (another run held it
// past the lock's patience) is recorded all the same, and the closing screen
// says on its bottom row that the next test brings the ranking up to date.
TEST(ClosingScreen, SaysWhenTheRankingIsLeftForTheNextTest) {
  DataDirectory dir;
  const int other = open((dir.Path() / "MVZ.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(other, 0);
  ASSERT_EQ(fchmod(other, 0600), 0);  // as the program makes it beside a 0644 register
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(other, F_OFD_SETLK, &lock), 0);
  const Lines road = RoadOf(Answers{});
  // A short patience: how long it is makes no difference to what is shown.
  auto run = RunWholeProgram(Typed(road), dir, {}, {}, 50);
  close(other);
  EXPECT_EQ(run.exitStatus, 0);
  auto closing = run.screen->ScreenAtWait(run.screen->Waits() - 1);
  // In English, as every notice is where no catalogue is bound.
  const std::string notice = "The ranking is busy: the next test will bring it up to date.";
  EXPECT_EQ(closing->TrimmedRow(25), notice);
  EXPECT_EQ(closing->Colour(1, 25), 7);
  ExpectTexts(*closing, {{7, 1, "KALDOVETRANIX", 11}, {35, 19, "WARNING", 12}});
  EXPECT_EQ(closing->CursorRow(), 23) << "the closing wait is where it always is";
  EXPECT_EQ(dir.Read("MVZ.DAD"), std::string(StartingRegister) + "114 ANA SOUZA 48/39/7/20\r\n-1       \r\n");
  EXPECT_EQ(dir.Read("MVZ.SAI"), StartingRanking);
}

}  // namespace
}  // namespace mvz::testing
