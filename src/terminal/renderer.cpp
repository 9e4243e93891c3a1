#include "mvz/terminal/renderer.hpp"

#include "mvz/terminal/screen_clearing.hpp"
#include "mvz/terminal/utf8.hpp"
#include "terminal/ansi.hpp"

namespace mvz::terminal {
namespace {

// Mark by mark: every frame compares all 2,000 cells, and the arrays'
// own comparison is a call to memcmp for each.
bool SameMarks(const Cell& a, const Cell& b) {
  for (std::size_t mark = 0; mark < MarksPerCell; ++mark) {
    if (a.marks[mark] != b.marks[mark]) return false;
  }
  return true;
}

bool IsBlank(const Cell& cell) {
  if (cell.character != U' ') return false;
  for (const char32_t mark : cell.marks) {
    if (mark != 0) return false;
  }
  return true;
}

// Blank cells look alike whatever their foreground colour.
bool LooksSame(const Cell& a, const Cell& b) {
  if (a.character != b.character) return false;
  if (IsBlank(a) && IsBlank(b)) return true;
  return a.colour == b.colour && a.wide == b.wide && SameMarks(a, b);
}

// What a cell sends: its character and its marks; a right half is sent with
// the character it belongs to.
void AppendCell(std::string& out, const Cell& cell, CharacterSet set) {
  if (cell.character == RightHalf) return;
  AppendCharacter(out, cell.character, set);
  for (char32_t mark : cell.marks) {
    if (mark != 0) AppendCharacter(out, mark, set);
  }
}

// Past this many cells to blank, erasing the display is cheaper than
// overwriting them one by one (a cleared screen, typically).
constexpr int EraseThreshold = 160;

constexpr Position Unknown{0, 0};

// A character no screen holds: what the terminal is taken to show in a cell
// it may never have been sent.
constexpr char32_t NeverShown = 0xFFFFFFFF;

// A row version no screen reaches.
constexpr std::uint64_t NoVersion = ~std::uint64_t{0};

// Gaps of up to this many unchanged cells are bridged by sending them again.
constexpr int MaxBridge = 8;

}  // namespace

// Unchanged cells can be sent again without a colour change if they are
// blank (the background is always black) or already in the colour in force,
// and each takes one cell.
bool Renderer::CanBridge(const Screen& screen, int row, int from, int to) const {
  for (int column = from; column < to; ++column) {
    const Cell& cell = screen.At(column, row);
    if (cell.wide || cell.character == RightHalf) return false;
    if (!IsBlank(cell) && cell.colour != colour_) return false;
  }
  return true;
}

bool Renderer::Unchanged(const Screen& screen, int row) const {
  return known_ && shownVersions_[static_cast<std::size_t>(row - 1)] == screen.RowVersion(row);
}

int Renderer::CellsToBlank(const Screen& screen) const {
  int toBlank = 0;
  for (int row = 1; row <= ScreenRows; ++row) {
    if (Unchanged(screen, row)) continue;
    for (int column = 1; column <= ScreenColumns; ++column) {
      const Cell& shown = shown_[row - 1][column - 1];
      if (!IsBlank(shown) && IsBlank(screen.At(column, row))) ++toBlank;
    }
  }
  return toBlank;
}

void Renderer::StartOver(const Screen& screen, WindowSize window, std::string& cells) {
  // The modes first (the scrolling region's reset moves the cursor); then
  // black, since an erase paints in the background in force.
  cells += ansi::DrawingModes;
  ansi::AppendColour(cells, screen.CurrentColour());
  colour_ = screen.CurrentColour();
  cells += EraseBeyondTheScreen(window);
  if (erasesDisplay_) {
    cells += ansi::EraseDisplay;
    for (auto& row : shown_) row.fill(Cell{});
  } else {
    // Nothing on the terminal can be trusted: every cell, blank or not,
    // differs from this one and is painted.
    for (auto& row : shown_) row.fill(Cell{NeverShown, Colour::Black});
  }
  shownVersions_.fill(NoVersion);  // every row must be sent again
  known_ = true;
  cursor_ = Unknown;
}

void Renderer::SendCell(const Screen& screen, int column, int row, std::string& cells) {
  const Cell& wanted = screen.At(column, row);
  if (cursor_.row == row && cursor_.column < column && column - cursor_.column <= MaxBridge &&
      CanBridge(screen, row, cursor_.column, column)) {
    // A short run of unchanged cells is cheaper to send again than to jump.
    for (int between = cursor_.column; between < column; ++between) AppendCell(cells, screen.At(between, row), set_);
    cursor_.column = column;
  }
  if (cursor_ != Position{column, row}) ansi::AppendMoveCursor(cells, column, row);
  if (colour_ != wanted.colour) {
    ansi::AppendColour(cells, wanted.colour);
    colour_ = wanted.colour;
  }
  AppendCell(cells, wanted, set_);
  shown_[row - 1][column - 1] = wanted;
  if (wanted.wide && column < ScreenColumns) shown_[row - 1][column] = screen.At(column + 1, row);
  // After column 80 a terminal's cursor waits at the edge (or goes on, on a
  // wider one): the next cell always gets an explicit move.
  const int next = column + (wanted.wide ? 2 : 1);
  cursor_ = next <= ScreenColumns ? Position{next, row} : Unknown;
}

void Renderer::SendRow(const Screen& screen, int row, int rows, std::string& cells) {
  shownVersions_[static_cast<std::size_t>(row - 1)] = screen.RowVersion(row);
  for (int column = 1; column <= ScreenColumns; ++column) {
    const Cell& wanted = screen.At(column, row);
    // A right half goes with its character, which is sent again when either
    // half is not shown as it should be.
    if (wanted.character == RightHalf) continue;
    const bool rightHalfShown = !wanted.wide || column == ScreenColumns ||
                                shown_[row - 1][column] == screen.At(column + 1, row);
    if (LooksSame(shown_[row - 1][column - 1], wanted) && rightHalfShown) continue;
    if (row > rows && IsBlank(wanted)) continue;  // a row the window lacks
    SendCell(screen, column, row, cells);
  }
}

std::string Renderer::Render(const Screen& screen, int rows, WindowSize window) {
  std::string cells;
  if (!known_ || (erasesDisplay_ && CellsToBlank(screen) > EraseThreshold)) StartOver(screen, window, cells);
  for (int row = 1; row <= ScreenRows; ++row) {
    if (!Unchanged(screen, row)) SendRow(screen, row, rows, cells);
  }
  const Position cursor = screen.Cursor();
  if (cells.empty() && cursor_ == cursor) return {};
  std::string out;
  if (!cells.empty()) {
    out += ansi::HideCursor;
    out += cells;
  }
  if (cursor_ != cursor) ansi::AppendMoveCursor(out, cursor.column, cursor.row);
  cursor_ = cursor;
  if (!cells.empty()) out += ansi::ShowCursor;
  return out;
}

std::string Renderer::Release(const Screen& screen) {
  std::string out = Render(screen);
  out += ansi::ResetAndShowCursor;
  known_ = false;
  colour_.reset();
  return out;
}

}  // namespace mvz::terminal
