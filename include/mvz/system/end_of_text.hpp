// The character that ends a text where the files were made (DOS): what comes
// after it in a data file, or in keyboard input read from a pipe or a file,
// is not part of the text.
#pragma once

namespace mvz::system {

inline constexpr char EndOfTextMark = 26;

}  // namespace mvz::system
