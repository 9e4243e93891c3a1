// The Portuguese manual pages say what the English ones say: the same
// sections in the same order, each with as many tagged paragraphs, and in
// each the same options, keys, environment variables, files and signals;
// the same exit statuses and the same environment. A sentence added to one
// page alone that names any of these, or a whole section, makes them differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "installed_texts.hpp"

namespace mvz::testing {
namespace {

// Every section heading of the English pages and its Portuguese one.
const std::map<std::string, std::string> PortugueseHeading{
    {"NAME", "NOME"},
    {"SYNOPSIS", "SINOPSE"},
    {"DESCRIPTION", "DESCRIÇÃO"},
    {"OPTIONS", "OPÇÕES"},
    {"QUICK START", "INÍCIO RÁPIDO"},
    {"WAITING WITHOUT A PROMPT", "ESPERAS SEM PERGUNTA"},
    {"LEAVING", "COMO SAIR"},
    {"KEYS", "TECLAS"},
    {"TERMINAL", "TERMINAL"},
    {"THE SCORE SHEET", "A FOLHA DE RESULTADOS"},
    {"FILES", "ARQUIVOS"},
    {"SHARING", "COMPARTILHAMENTO"},
    {"SHARING BETWEEN MACHINES", "COMPARTILHAMENTO ENTRE MÁQUINAS"},
    {"PRINTING", "IMPRESSÃO"},
    {"ENVIRONMENT", "AMBIENTE"},
    {"EXIT STATUS", "STATUS DE SAÍDA"},
    {"AUTHORS", "AUTORES"},
    {"COPYRIGHT", "DIREITOS AUTORAIS"},
    {"BUGS", "PROBLEMAS"},
    {"SEE ALSO", "VEJA TAMBÉM"},
};

// A section's lines keep their order in the source, because a paragraph's tag is found as the line
// after its .TP. The heading is held without the quotes the page may put round it, ready to be
// looked up in PortugueseHeading.
struct Section {
  std::string heading;
  std::vector<std::string> lines;  // the source lines, comments left out
};

struct Page {
  std::string title;  // the .TH line's name and section
  std::vector<Section> sections;
};

// Reads the roff source line by line and only splits it into sections; the macros inside a section
// stay as written for Tags, Count and Matches to look at. Text before the first .SH belongs to no
// section and is dropped.
Page PageFrom(const std::string& text) {
  std::istringstream source(text);
  Page page;
  std::string line;
  while (std::getline(source, line)) {
    // The literals spell the two roff comment openings, .\" and '\". Leaving comments out keeps a
    // word named only in a note from counting as part of the page, and keeps a note after .TP from
    // being taken for the tag.
    if (line.starts_with(".\\\"") || line.starts_with("'\\\"")) continue;
    if (line.starts_with(".TH ")) {
      // Only the first two words count, so \".TH X 6\" followed by anything gives X(6), and the
      // rest of the line may differ between the languages.
      std::istringstream words(line.substr(4));
      std::string name, number;
      words >> name >> number;
      page.title = name + "(" + number + ")";
    } else if (line.starts_with(".SH ")) {
      std::string heading = line.substr(4);
      // The size test keeps a lone quote, which is both front and back, from reaching substr with
      // a length of 1 - 2. A quoted \"EXIT STATUS\" has 13 characters and keeps the 11 from index
      // 1.
      if (heading.size() >= 2 && heading.front() == '"' && heading.back() == '"') {
        heading = heading.substr(1, heading.size() - 2);
      }
      page.sections.push_back({heading, {}});
    } else if (!page.sections.empty()) {
      page.sections.back().lines.push_back(line);
    }
  }
  return page;
}

// Gathers what capture group 1 holds at each match, so a pattern passed here needs that group.
// Being a set, the result ignores order and repeats: a translation may name a key twice where the
// English names it once. Lines are searched one at a time, so ^ means the start of a source line
// and a term split over two lines is not found.
std::set<std::string> Matches(const Section& section, const std::regex& pattern) {
  std::set<std::string> found;
  for (const std::string& line : section.lines) {
    for (std::sregex_iterator match(line.begin(), line.end(), pattern), end; match != end; ++match) {
      found.insert((*match)[1].str());
    }
  }
  return found;
}

// The lines that tag the paragraphs of a section (.TP's next line), as the
// page writes them.
std::vector<std::string> Tags(const Section& section) {
  std::vector<std::string> tags;
  // Written as i + 1 < size, the test holds for an empty section, where size - 1 would wrap round,
  // and skips a .TP on the last line, which has no tag after it.
  for (std::size_t i = 0; i + 1 < section.lines.size(); ++i) {
    if (section.lines[i] == ".TP") tags.push_back(section.lines[i + 1]);
  }
  return tags;
}

// Counts the macro alone on its line or followed by a space: \".IP\" takes in \".IP \\(bu 2\" but
// not a longer macro name that begins the same way.
std::size_t Count(const Section& section, const std::string& macro) {
  std::size_t count = 0;
  for (const std::string& line : section.lines) {
    if (line == macro || line.starts_with(macro + " ")) ++count;
  }
  return count;
}

// The pointer leads into the page's own vector, so it must not outlive the page. It is null when
// no section has that heading.
const Section* Find(const Page& page, const std::string& heading) {
  for (const Section& section : page.sections) {
    if (section.heading == heading) return &section;
  }
  return nullptr;
}

// The environment variables the page's ENVIRONMENT section lists.
std::set<std::string> EnvironmentOf(const Page& page, const std::string& heading) {
  std::set<std::string> names;
  const Section* environment = Find(page, heading);
  if (environment == nullptr) return names;
  const std::regex name(R"(([A-Z][A-Z0-9_]*[A-Z0-9]))");
  for (const std::string& tag : Tags(*environment)) {
    for (std::sregex_iterator match(tag.begin(), tag.end(), name), end; match != end; ++match) {
      // The pattern takes any run of two or more capitals, digits and underscores, so it also
      // finds the macro's name. From the tag .BR LANG \", \" LC_ALL the BR is dropped and LANG and
      // LC_ALL stay.
      if ((*match)[1] != "B" && (*match)[1] != "BR") names.insert((*match)[1].str());
    }
  }
  return names;
}

std::string Listed(const std::set<std::string>& words) {
  std::string text;
  for (const auto& word : words) text += " " + word;
  return text.empty() ? " (none)" : text;
}

// What tells the Portuguese page `pt` from the English page `en`, one line per
// difference; none when they say the same.
std::vector<std::string> Differences(const Page& en, const Page& pt) {
  // Goes from the coarse to the fine: title, headings, listed variables, then each pair of
  // sections, then the exit statuses. Differences are gathered rather than stopping at the first,
  // except when the headings disagree.
  std::vector<std::string> found;
  if (en.title != pt.title) found.push_back("titles " + en.title + " and " + pt.title);

  std::vector<std::string> expected;
  for (const Section& section : en.sections) {
    const auto translation = PortugueseHeading.find(section.heading);
    if (translation == PortugueseHeading.end()) {
      found.push_back("section " + section.heading + " has no Portuguese heading in this test's table");
    }
    // A heading missing from the table still takes its place in the list, marked with \"?\", so
    // the message shows where it stands.
    expected.push_back(translation != PortugueseHeading.end() ? translation->second : "?" + section.heading);
  }
  std::vector<std::string> headings;
  for (const Section& section : pt.sections) headings.push_back(section.heading);
  if (headings != expected) {
    std::string both = "the sections differ; expected:";
    for (const auto& heading : expected) both += " [" + heading + "]";
    both += "; the Portuguese page has:";
    for (const auto& heading : headings) both += " [" + heading + "]";
    found.push_back(both);
    // The loop further down pairs sections by index, which is sound only when both pages have the
    // same headings in the same order. Going on with a shorter Portuguese page would read past its
    // end.
    return found;
  }

  const std::set<std::string> environment = EnvironmentOf(en, "ENVIRONMENT");
  if (environment != EnvironmentOf(pt, "AMBIENTE")) {
    found.push_back("the environment variables listed:" + Listed(environment) + " and" +
                    Listed(EnvironmentOf(pt, "AMBIENTE")));
  }
  std::string variables;
  // Joins the names into regex alternatives, such as LANG|LC_ALL. They hold only capitals, digits
  // and underscores, so none needs escaping.
  for (const auto& name : environment) variables += (variables.empty() ? "" : "|") + name;
  // The patterns read roff source, where a hyphen is written \\-, so an option begins with \\-\\-
  // and a key looks like Ctrl\\-L. Each has exactly one capturing group, the one Matches collects;
  // further grouping must use (?: ).
  std::vector<std::pair<std::string, std::regex>> terms{
      {"options", std::regex(R"((\\-\\-(?:[a-z][a-z\\-]*)?))")},
      {"keys", std::regex(R"(((?:Ctrl\\-[A-Z])|\bBackspace\b|\bEsc\b|\bEnter\b|\bTab\b|\bAlt\b))")},
      {"files", std::regex(R"(\b(MVZ\.(?:DAD|SAI|LCK)|LPT1)\b)")},
      {"signals", std::regex(R"(\b(SIG[A-Z]+)\b)")},
      {"manual pages named", std::regex(R"(^\.BR ([a-z][a-z0-9\\-]* \(\d\)))")},
  };
  // With no names the alternatives would be an empty group, which matches empty text.
  if (!environment.empty()) {
    terms.emplace_back("environment variables",
                       std::regex("(?:^|[^A-Za-z0-9_])(" + variables + ")(?![A-Za-z0-9_])"));
  }
  // Terms are compared section by section, so one moved to another section is reported even though
  // the page as a whole still names it.
  for (std::size_t i = 0; i < en.sections.size(); ++i) {
    const Section& a = en.sections[i];
    const Section& b = pt.sections[i];
    const std::string where = a.heading + " / " + b.heading + ": ";
    for (const char* macro : {".TP", ".IP", ".EX"}) {
      if (Count(a, macro) != Count(b, macro)) {
        found.push_back(where + std::to_string(Count(a, macro)) + " and " + std::to_string(Count(b, macro)) +
                        " " + macro);
      }
    }
    for (const auto& [what, pattern] : terms) {
      const std::set<std::string> inEnglish = Matches(a, pattern);
      const std::set<std::string> inPortuguese = Matches(b, pattern);
      if (inEnglish != inPortuguese) {
        found.push_back(where + what + ": English" + Listed(inEnglish) + "; Portuguese" + Listed(inPortuguese));
      }
    }
  }

  // Every exit status, with the same numbers in the same order.
  const Section* enStatus = Find(en, "EXIT STATUS");
  const Section* ptStatus = Find(pt, "STATUS DE SAÍDA");
  // The tags are compared as whole source lines, macro included, so a status set in another font
  // on one page counts as a difference.
  if (enStatus != nullptr && ptStatus != nullptr && Tags(*enStatus) != Tags(*ptStatus)) {
    found.push_back("the exit statuses differ");
  }
  return found;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

TEST(ManualPages, PortuguesePagesSayWhatTheEnglishOnesSay) {
  for (const auto& [english, portuguese] : {std::pair{"doc/mvz.6", "doc/pt_BR/mvz.6"},
                                            std::pair{"doc/mvz-menu.6", "doc/pt_BR/mvz-menu.6"}}) {
    // A page that cannot be read makes ReadSource throw, which fails the test instead of comparing
    // empty text.
    const std::vector<std::string> found = Differences(PageFrom(ReadSource(SourcePath(english))),
                                                       PageFrom(ReadSource(SourcePath(portuguese))));
    EXPECT_TRUE(found.empty()) << english << " and " << portuguese << ":\n" << Joined(found);
  }
}

// The comparison itself: the Portuguese page with one thing taken out, or
// changed, is told apart from the English one.
TEST(ManualPages, ParityTellsAPageThatLeftSomethingOut) {
  const std::string english = ReadSource(SourcePath("doc/mvz.6"));
  const std::string portuguese = ReadSource(SourcePath("doc/pt_BR/mvz.6"));
  struct Drift {
    const char* what;
    std::string from;  // a piece of the Portuguese page
    std::string to;    // what it becomes
  };
  // Each drift aims at one of the checks: taking out .TP and .B 3 changes both the .TP count and
  // the status tags, while removing only the line .SH TERMINAL runs its text into the section
  // before and shortens the list of headings. Since Matches yields sets, a drift that removes a
  // term shows only if the same section does not name it elsewhere.
  const Drift drifts[] = {
      {"exit status 3 left out", ".TP\n.B 3\n", ".PP\n"},
      {"the TERMINAL section left out", ".SH TERMINAL\n", ""},
      {"a section renamed", ".SH COMO SAIR\n", ".SH SAÍDA\n"},
      {"Ctrl-L left out of the keys", ".B Ctrl\\-L\n", ".B Ctrl\n"},
      {"LANG left out of the description", ".RB ( LANG=pt_BR.UTF\\-8 ),\n", ".RB ( pt_BR.UTF\\-8 ),\n"},
      {"Tab left out of the keys", "Tab digita um espaço", "digita um espaço"},
      {"LC_CTYPE left out of the environment", ".BR LANG \", \" LC_ALL \", \" LC_CTYPE\n", ".BR LANG \", \" LC_ALL\n"},
      {"an option left out", ".RB ( \\-\\-he\n", ".RB ( he\n"},
      {"a paragraph of Ctrl-C's left out", ".IP \\(bu 2\nantes", "antes"},
      {"the fresh line's signal left out", "Com SIGTERM ou SIGHUP,", "Com SIGTERM,"},
  };
  const Page en = PageFrom(english);
  // The untouched pages must agree first; otherwise each drift would seem to be detected because
  // of a difference that was already there.
  ASSERT_TRUE(Differences(en, PageFrom(portuguese)).empty());
  for (const Drift& drift : drifts) {
    SCOPED_TRACE(drift.what);
    const std::size_t at = portuguese.find(drift.from);
    // A reworded manual page ends the test here, and the drift's text must then be brought in line
    // with the page.
    ASSERT_NE(at, std::string::npos) << "the Portuguese page no longer holds: " << drift.from;
    // Each drift starts from a fresh copy, so one change cannot hide behind the one before. Only
    // the first place where the piece occurs is replaced.
    std::string drifted = portuguese;
    drifted.replace(at, drift.from.size(), drift.to);
    EXPECT_FALSE(Differences(en, PageFrom(drifted)).empty());
  }
}

}  // namespace
}  // namespace mvz::testing
