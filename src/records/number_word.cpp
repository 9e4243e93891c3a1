#include "records/number_word.hpp"

#include <string>

namespace mvz::records {

RunError MalformedNumberError(std::string_view fileName, std::string_view word, std::uint64_t line) {
  // Enough of the word to find it; a damaged file can hold a very long one.
  constexpr std::size_t Shown = 40;
  const std::string shown = word.size() > Shown ? std::string(word.substr(0, Shown)) + "..." : std::string(word);
  return RunError(ErrorCode::InvalidNumericFormat,
                  std::string(fileName) + " line " + std::to_string(line) + ": \"" + shown + "\" is not a number");
}

}  // namespace mvz::records
