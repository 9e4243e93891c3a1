/*
 * Turns the program's output into a screen that tests can read cell by cell. Bytes enter through
 * Feed, which filters character-set designations before libvterm parses the rest; the reading
 * methods then ask libvterm for its current cells and cursor. Positions are 1-based here and
 * converted to libvterm's 0-based ones. Row, TrimmedRow and Dump all build on Text.
 */
#include "vt_screen.hpp"

#include <vterm.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "mvz/terminal/utf8.hpp"

namespace mvz::testing {
namespace {

// libvterm keeps the ANSI palette index; the program speaks PC numbers.
constexpr std::array<int, 16> PcNumberOfAnsiIndex{0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

VTermScreenCell CellAt(VTermScreen* screen, int column, int row) {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
  return cell;
}

}  // namespace

VtScreen::VtScreen() : vt_(vterm_new(25, 80)) {
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // Static because libvterm keeps the pointer, not a copy; `this`, passed as user data, tells one
  // screen from another.
  static VTermScreenCallbacks callbacks{};
  callbacks.sb_pushline = [](int cols, const VTermScreenCell* cells, void* user) {
    return PushLine(cols, cells, user);
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Like xterm: the alternate screen (CSI ? 1049 h) has no scrollback, and
  // leaving it shows the normal screen again.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

VtScreen::~VtScreen() { vterm_free(vt_); }

int VtScreen::PushLine(int, const void*, void* user) {
  ++static_cast<VtScreen*>(user)->scrolls_;
  return 1;
}

void VtScreen::Feed(std::string_view bytes) {
  std::string in = held_ + std::string(bytes);
  held_.clear();
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\x1b') {
      out += in[i];
      continue;
    }
    // At most two bytes are left and they are ESC or ESC (, so they wait. Past this check a lone
    // ESC is impossible, and in[i + 1] exists.
    if (i + 2 >= in.size() && std::string_view("\x1b(").starts_with(std::string_view(in).substr(i))) {
      held_ = in.substr(i);  // the rest comes with the next bytes
      break;
    }
    if (in[i + 1] == '(' && i + 2 < in.size()) {
      const bool ascii = in[i + 2] == 'B';
      // At the start ESC ( B is dropped; once ESC ( 0 has been passed on, the next ESC ( B is
      // passed on too and clears g0Other_.
      if (!ascii || g0Other_) out.append(in, i, 3);
      g0Other_ = !ascii;
      i += 2;
      continue;
    }
    out += in[i];
  }
  vterm_input_write(vt_, out.data(), out.size());
}

void VtScreen::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows, columns);
}

std::string VtScreen::Text(int column, int row, int length) const {
  std::string text;
  // Cells past the last column are left out: from column 79 of 80, a length of 5 reads two cells.
  for (int c = column; c < column + length && c <= columns_; ++c) {
    const VTermScreenCell cell = CellAt(screen_, c, row);
    if (cell.chars[0] == 0) {
      text += ' ';
      continue;
    }
    // The right half of a two-cell character is part of the cell before it.
    if (cell.chars[0] == static_cast<std::uint32_t>(-1)) continue;
    // A character and the combining marks shown with it.
    for (std::size_t i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      terminal::AppendUtf8(text, static_cast<char32_t>(cell.chars[i]));
    }
  }
  return text;
}

std::string VtScreen::Row(int row) const { return Text(1, row, columns_); }

std::string VtScreen::TrimmedRow(int row) const {
  std::string text = Row(row);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text goes.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

int VtScreen::Colour(int column, int row) const {
  VTermScreenCell cell = CellAt(screen_, column, row);
  if (!VTERM_COLOR_IS_INDEXED(&cell.fg)) return -1;
  // ANSI index 4, blue, becomes PC number 1; indexes from 16 up have no PC number here and give
  // -1.
  return cell.fg.indexed.idx < 16 ? PcNumberOfAnsiIndex[cell.fg.indexed.idx] : -1;
}

bool VtScreen::BlackBackground(int column, int row) const {
  VTermScreenCell cell = CellAt(screen_, column, row);
  return VTERM_COLOR_IS_INDEXED(&cell.bg) && cell.bg.indexed.idx == 0;
}

int VtScreen::CursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

int VtScreen::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

std::string VtScreen::Dump() const {
  std::string dump;
  for (int row = 1; row <= rows_; ++row) {
    dump += (row < 10 ? " " : "") + std::to_string(row) + "|" + TrimmedRow(row) + "\n";
  }
  return dump;
}

}  // namespace mvz::testing
