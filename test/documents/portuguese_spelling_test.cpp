// The Portuguese the package installs for people to read (the catalogue of
// the messages, the manual pages, the menu entry) is written with its
// accents. Some words are misspelled whenever they lack theirs: "nao",
// "voce", "opcao" and the like are never right. The quiz's own screens are
// plain ASCII and stay so; a manual page that quotes one of them quotes it
// unchanged, and only those quotes are let through.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "installed_texts.hpp"

namespace mvz::testing {
namespace {

// Words that are written with an accent wherever they are written right,
// with their plurals.
const std::regex Unaccented(
    "(?:^|[^A-Za-z])(nao|opcao|opcoes|voce|voces|numero|numeros|usuario|usuarios|saida|saidas|possivel|"
    "possiveis)(?![A-Za-z])",
    std::regex::icase);

// Texts of the quiz's screens that a document quotes exactly as the screen
// shows them.
const char* const QuizScreenQuotes[] = {
    "Voce tem 2 minutos para decorar",
    "Deseja Imprimir (S/N)",
    "TESTE DE LOGICA",
    "Digite o numero :",
};

std::vector<std::string> UnaccentedWordsOf(std::string text) {
  for (const char* quote : QuizScreenQuotes) {
    for (std::size_t at = text.find(quote); at != std::string::npos; at = text.find(quote, at)) {
      text.erase(at, std::string(quote).size());
    }
  }
  std::vector<std::string> words;
  for (std::sregex_iterator match(text.begin(), text.end(), Unaccented), end; match != end; ++match) {
    words.push_back((*match)[1].str());
  }
  return words;
}

// A catalogue's translations, each msgstr joined from its quoted pieces;
// the msgids are English and the header is no text anyone reads.
std::string TranslationsOf(const std::string& catalogue) {
  std::istringstream lines(catalogue);
  std::string line;
  std::string translations;
  bool inTranslation = false;
  while (std::getline(lines, line)) {
    if (line.starts_with("msgstr ")) {
      inTranslation = true;
      line.erase(0, 7);
    } else if (!line.starts_with("\"")) {
      inTranslation = false;
      continue;
    }
    if (inTranslation && line.size() >= 2 && line.find("Content-Type:") == std::string::npos) {
      translations += line.substr(1, line.size() - 2) + "\n";
    }
  }
  return translations;
}

// The Portuguese lines of the menu entry and of any other file of desktop/
// (a key with a [pt_BR] or [pt] locale, an element in xml:lang="pt_BR").
std::string PortugueseLinesOf(const std::string& file) {
  std::istringstream lines(file);
  std::string line;
  std::string portuguese;
  while (std::getline(lines, line)) {
    if (line.find("[pt") != std::string::npos || line.find("xml:lang=\"pt") != std::string::npos) {
      portuguese += line + "\n";
    }
  }
  return portuguese;
}

struct Text {
  std::string where;
  std::string words;
  bool portugueseOnly;  // a text in Portuguese, not the Portuguese lines of one in both languages
};

std::vector<Text> InstalledPortuguese() {
  std::vector<Text> texts;
  texts.push_back({"po/pt_BR.po", TranslationsOf(ReadSource(SourcePath("po/pt_BR.po"))), true});
  for (const auto& entry : std::filesystem::directory_iterator(SourcePath("doc/pt_BR"))) {
    texts.push_back({entry.path().string(), ReadSource(entry.path()), true});
  }
  for (const auto& entry : std::filesystem::directory_iterator(SourcePath("desktop"))) {
    if (entry.path().extension() == ".svg") continue;
    texts.push_back({entry.path().string(), PortugueseLinesOf(ReadSource(entry.path())), false});
  }
  return texts;
}

TEST(PortugueseSpelling, InstalledTextsHaveTheirAccents) {
  const std::vector<Text> texts = InstalledPortuguese();
  const auto menuEntry = std::find_if(texts.begin(), texts.end(),
                                      [](const Text& t) { return t.where.ends_with("/mvz.desktop.in"); });
  ASSERT_NE(menuEntry, texts.end());
  EXPECT_NE(menuEntry->words.find("Comment[pt_BR]="), std::string::npos) << menuEntry->words;
  ASSERT_GE(texts.size(), 4u);  // the catalogue, two manual pages, the menu entry
  for (const Text& text : texts) {
    if (text.portugueseOnly) {
      EXPECT_GT(text.words.size(), 100u) << text.where << " holds no Portuguese";
    }
    std::string found;
    for (const std::string& word : UnaccentedWordsOf(text.words)) found += " " + word;
    EXPECT_TRUE(found.empty()) << text.where << ":" << found;
  }
}

TEST(PortugueseSpelling, CheckerFindsTheWordsWithoutTheirAccents) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"Sem opcao, o programa nao faz nada", {"opcao", "nao"}},
      {"Sem opção, o programa não faz nada", {}},
      {"Voce precisa de acesso; os usuarios e as saidas", {"Voce", "usuarios", "saidas"}},
      {"NAO HA GARANTIA", {"NAO"}},
      {"o numero; os numeros; e possivel; sao possiveis", {"numero", "numeros", "possivel", "possiveis"}},
      {"nada, naos, numeral, saidinha, opcional", {}},
      {"Ela diz \\(lqVoce tem 2 minutos para decorar\\(rq, mas voce", {"voce"}},
      {"\"Digite o numero :\" e \"Deseja Imprimir (S/N)\"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnaccentedWordsOf(c.text), c.words) << c.text;
  }
  EXPECT_EQ(TranslationsOf("msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain\\n\"\n\n"
                           "msgid \"no option\"\nmsgstr \"sem \"\n\"opcao\"\n"),
            "\nsem \nopcao\n");
  EXPECT_EQ(PortugueseLinesOf("Name=MERVALOZ\nComment=no option\nComment[pt_BR]=sem opcao\n"),
            "Comment[pt_BR]=sem opcao\n");
}

}  // namespace
}  // namespace mvz::testing
