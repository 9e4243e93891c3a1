/*
 * Turns a malformed number word into run-time error 106 with file name and line; the word passes
 * through QuotedForMessage because a damaged file can hold any bytes.
 */
#include "records/number_word.hpp"

#include <string>

#include "mvz/translation.hpp"
#include "terminal/message_bytes.hpp"

namespace mvz::records {

RunError MalformedNumberError(std::string_view fileName, std::string_view word, std::uint64_t line) {
  return RunError(ErrorCode::InvalidNumericFormat,
                  Formatted(Translated("%s line %llu: \"%s\" is not a number; mend or remove that line"),
                            std::string(fileName).c_str(), static_cast<unsigned long long>(line),
                            terminal::QuotedForMessage(word).c_str()));
}

}  // namespace mvz::records
