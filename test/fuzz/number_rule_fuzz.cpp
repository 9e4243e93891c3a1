// The number rule, at the keyboard and in the data files, against a small
// independent model of it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

#include "data_directory.hpp"
#include "mvz/engine/engine.hpp"
#include "mvz/system/file_handle.hpp"
#include "mvz/system/number_syntax.hpp"
#include "mvz/system/run_error.hpp"
#include "scripted_console.hpp"

namespace {

// The model: a regular expression for the shape, then the magnitude from the
// digits with the leading zeros stripped (at most 10 decimal or 8 hexadecimal
// digits can stay below 2^31), then the low 16 bits.
std::optional<std::int16_t> Model(const std::string& word) {
  static const std::regex shape(R"(([+-]?)(\$[0-9A-Fa-f]+|[0-9]+))");
  std::smatch match;
  if (!std::regex_match(word, match, shape)) return std::nullopt;
  std::string digits = match[2];
  const bool hex = digits[0] == '$';
  if (hex) digits.erase(0, 1);
  digits.erase(0, digits.find_first_not_of('0'));
  if (digits.size() > (hex ? 8u : 10u)) return std::nullopt;
  const unsigned long long magnitude = digits.empty() ? 0 : std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
  if (magnitude >= (1ull << 31)) return std::nullopt;
  const long long value = match[1] == "-" ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned long long>(value) & 0xFFFF));
}

// The program's register reading on a register whose first line begins
// with `word`: the value it counts, or nothing when that is error 106.
std::optional<std::int16_t> FromFile(const std::string& word, bool& malformed) {
  static const mvz::testing::DataDirectory directory;
  directory.Write("MVZ.DAD", word + " A\r\n-1\r\n");
  const mvz::system::FileHandle file(open((directory.Path() / "MVZ.DAD").c_str(), O_RDONLY | O_CLOEXEC));
  malformed = false;
  try {
    const auto counts = mvz::records::engine::Engine().CountRegister({file.Get(), directory.Fd(), "MVZ.DAD"});
    if (counts.values.size() == 1 && counts.values[0].lines == 1) return counts.values[0].value;
    std::abort();  // one line loaded, so one value counted
  } catch (const mvz::RunError& error) {
    if (error.ExitStatus() != 106) std::abort();
    malformed = true;
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string word(reinterpret_cast<const char*>(data), size);
  // One word: no blanks or line ends, which end a word, and no character 26,
  // which ends a file's data.
  if (word.empty() || word.size() > 200 || word.find_first_of(" \t\r\n\x1a") != std::string::npos) return 0;

  const auto expected = Model(word);
  if (mvz::system::ParseNumberWord(word) != expected) std::abort();

  bool malformed = false;
  const auto fromFile = FromFile(word, malformed);
  if (malformed != !expected.has_value()) std::abort();
  if (expected && fromFile != expected) std::abort();

  // At the keyboard a malformed word is passed over: the next line answers.
  // Only words the line editor keeps whole as typed are fed to it.
  for (unsigned char c : word) {
    if (c < 0x20 || c >= 0x7F) return 0;
  }
  mvz::testing::ScriptedConsole keyboard(word.substr(0, 126) + "\n7\n");
  keyboard.Console().ClearScreen();
  const std::int16_t typed = keyboard.Console().ReadNumberLine();
  const auto expectedTyped = word.size() <= 126 ? expected : Model(word.substr(0, 126));
  if (typed != (expectedTyped ? *expectedTyped : 7)) std::abort();
  return 0;
}
