// Turns the screen model into the bytes that make a terminal show it.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "mvz/terminal/character_set.hpp"
#include "mvz/terminal/screen.hpp"
#include "mvz/terminal/window_size.hpp"

namespace mvz::terminal {

// Remembers what the terminal shows, so that each frame sends only the cells
// that changed, each colour only when it changes, and the cursor last.
class Renderer {
 public:
  // `erasesDisplay`: a cleared screen may be one erase of the whole display
  // (output that is no terminal). Otherwise every cell to be cleared is
  // painted with a space (screen_clearing.hpp says why).
  explicit Renderer(CharacterSet set = CharacterSet::Utf8, bool erasesDisplay = true)
      : set_(set), erasesDisplay_(erasesDisplay) {}
  // Bytes that bring the terminal from its last frame to `screen`; empty when
  // nothing changed. `rows` is how many of the screen's rows the window has
  // (24 or 25): a blank cell is never painted on a row it lacks, where the
  // cursor would land on the last row and blank what is shown there. When
  // the terminal's picture is unknown, what a larger `window` has beyond
  // the 80x25 is erased too, so that nothing from before stays beside or
  // below the quiz.
  [[nodiscard]] std::string Render(const Screen& screen, int rows = ScreenRows,
                                   WindowSize window = {ScreenColumns, ScreenRows});
  // The terminal's picture is unknown (first frame, or after a suspend, a
  // resize or Ctrl-L): the next frame clears the terminal and paints every
  // cell.
  void Invalidate() {
    known_ = false;
    colour_.reset();
  }
  // Bytes that hand the terminal back: default colours, cursor visible, placed
  // where the program's cursor stands. Leaves the renderer invalidated.
  [[nodiscard]] std::string Release(const Screen& screen);

 private:
  using Frame = std::array<std::array<Cell, ScreenColumns>, ScreenRows>;

  [[nodiscard]] bool CanBridge(const Screen& screen, int row, int from, int to) const;
  // Whether the terminal shows `row` as the screen holds it now.
  [[nodiscard]] bool Unchanged(const Screen& screen, int row) const;
  // Cells the terminal shows with something that are blank now.
  [[nodiscard]] int CellsToBlank(const Screen& screen) const;
  // Clears the terminal (or takes nothing on it for known) and has every row
  // sent again.
  void StartOver(const Screen& screen, WindowSize window, std::string& cells);
  // Sends the cells of `row` the terminal does not show as they should be.
  void SendRow(const Screen& screen, int row, int rows, std::string& cells);
  void SendCell(const Screen& screen, int column, int row, std::string& cells);

  CharacterSet set_;  // how the terminal wants its characters
  bool erasesDisplay_;
  Frame shown_{};
  std::array<std::uint64_t, ScreenRows> shownVersions_{};  // row versions shown_ reflects
  bool known_ = false;
  std::optional<Colour> colour_;  // colour last sent, if any
  Position cursor_{};             // where the terminal's cursor stands
};

}  // namespace mvz::terminal
