// In a single-byte locale every typed byte is one character: a Latin-1 name
// reaches the register and the printed report byte for byte, and shows on
// the terminal as the same bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "answer_scripts.hpp"
#include "child_process.hpp"
#include "compiled_locale.hpp"
#include "data_directory.hpp"

namespace mvz::testing {
namespace {

TEST(Latin1Locale, NameIsStoredAndPrintedAsTyped) {
  MVZ_SKIP_WITHOUT_PSEUDO_TERMINALS();
  DataDirectory dir;
  const CompiledLocale latin1("pt_BR.ISO-8859-1");

  const std::string name = "JOS\xc9 CONCEI\xc7\xc3O";  // JOSÉ CONCEIÇÃO in Latin-1
  Answers answers;
  answers.name = name;
  answers.print = "S";
  const Lines road = RoadOf(answers);
  std::vector<std::string> environment = latin1.Environment();
  environment.emplace_back("MVZ_PRINTER=paper");
  PtySession pty(dir.Path(), environment);
  for (std::size_t wait = 0; wait < road.size(); ++wait) {
    ASSERT_TRUE(pty.WaitUntilWaiting()) << "wait " << wait;
    pty.Type(road[wait] + "\r");
  }
  EXPECT_EQ(pty.WaitForExit().exitStatus, 0);

  EXPECT_EQ(dir.Read("MVZ.DAD"), "-1       \r\n114 " + name + " 48/39/7/20\r\n-1       \r\n");
  const std::string paper = dir.Read("paper");
  EXPECT_NE(paper.find("Nome  do  Candidato : " + name + "\r\n"), std::string::npos) << paper;
  // The terminal got the name back as the same bytes, never as UTF-8.
  EXPECT_NE(pty.Output().find(name), std::string::npos);
  EXPECT_EQ(pty.Output().find("JOS\xc3\x89"), std::string::npos);
}

}  // namespace
}  // namespace mvz::testing

namespace mvz::testing {
namespace {

// In the plain C locale the terminal is taken to speak UTF-8; a byte that is
// no UTF-8 (a Latin-1 letter, as an older terminal or a paste sends it) is
// the Latin-1 letter it is, not dropped: the name keeps it, in UTF-8.
TEST(Latin1Locale, InThePlainCLocaleAStrayByteIsTheLatin1Letter) {
  DataDirectory dir;
  Answers answers;
  answers.name = "JOS\xc9 \xc3\x89" "DSON";  // a Latin-1 É, then a UTF-8 É
  const Lines road = RoadOf(answers);
  PtySession pty(dir.Path(), {"LC_ALL=C", "LANG=C"});
  for (std::size_t wait = 0; wait < road.size(); ++wait) {
    ASSERT_TRUE(pty.WaitUntilWaiting()) << "wait " << wait;
    pty.Type(road[wait] + "\r");
  }
  EXPECT_EQ(pty.WaitForExit().exitStatus, 0);
  EXPECT_EQ(dir.Read("MVZ.DAD"), "-1       \r\n114 JOS\xc3\x89 \xc3\x89" "DSON 48/39/7/20\r\n-1       \r\n");
}

}  // namespace
}  // namespace mvz::testing
