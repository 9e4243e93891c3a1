#include "engine/malformed_number.hpp"

#include "mvz/system/message_bytes.hpp"
#include "mvz/system/translation.hpp"

namespace mvz::records::engine {

RunError MalformedNumberError(std::string_view fileName, std::string_view word, std::uint64_t line) {
  // The name is copied because a string_view need not end in the NUL that %s needs.
  return RunError(ErrorCode::InvalidNumericFormat,
                  // TRANSLATORS: MVZ.DAD or MVZ.SAI, the number of the line, and the line's first word as the
                  // file holds it.
                  Formatted(Translated("%s line %llu: \"%s\" is not a number; mend or remove that line"),
                            std::string(fileName).c_str(), static_cast<unsigned long long>(line),
                            system::QuotedForMessage(word).c_str()));
}

}  // namespace mvz::records::engine
