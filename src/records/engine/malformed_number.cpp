#include "engine/malformed_number.hpp"

#include "system/message_bytes.hpp"

namespace mvz::records::engine {

RunError MalformedNumberError(std::string_view fileName, std::string_view word, std::uint64_t line) {
  return RunError(ErrorCode::InvalidNumericFormat, std::string(fileName) + " line " + std::to_string(line) +
                                                       ": \"" + system::QuotedForMessage(word) +
                                                       "\" is not a number; mend or remove that line");
}

}  // namespace mvz::records::engine
