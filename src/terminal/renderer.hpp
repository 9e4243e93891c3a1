// Turns the screen model into the bytes that make a terminal show it.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "terminal/character_set.hpp"
#include "terminal/screen.hpp"

namespace mvz::terminal {

// Remembers what the terminal shows, so that each frame sends only the cells
// that changed, each colour only when it changes, and the cursor last.
class Renderer {
 public:
  explicit Renderer(CharacterSet set = CharacterSet::Utf8) : set_(set) {}
  // Bytes that bring the terminal from its last frame to `screen`; empty when
  // nothing changed.
  [[nodiscard]] std::string Render(const Screen& screen);
  // The terminal's picture is unknown (first frame, or after a suspend or a
  // resize): the next frame clears the terminal and paints every cell.
  void Invalidate() { known_ = false; }
  // Bytes that hand the terminal back: default colours, cursor visible, placed
  // where the program's cursor stands. Leaves the renderer invalidated.
  [[nodiscard]] std::string Release(const Screen& screen);

 private:
  using Frame = std::array<std::array<Cell, ScreenColumns>, ScreenRows>;

  [[nodiscard]] bool CanBridge(const Screen& screen, int row, int from, int to) const;

  CharacterSet set_;  // how the terminal wants its characters
  Frame shown_{};
  std::array<std::uint64_t, ScreenRows> shownVersions_{};  // row versions shown_ reflects
  bool known_ = false;
  std::optional<Colour> colour_;  // colour last sent, if any
  Position cursor_{};             // where the terminal's cursor stands
};

}  // namespace mvz::terminal
