/*
 * Builds the SVG as one string, from the background up: black rectangle, text, then cursor bar.
 * Each row is scanned left to right and cut into runs of one colour, which become separate text
 * elements. Screen positions count from 1, SVG coordinates from 0.
 */
#include "svg_screen.hpp"

#include <array>
#include <cstdio>

namespace mvz::pictures {
namespace {

// The VGA text palette, by PC colour number.
constexpr std::array<const char*, 16> Palette{
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

constexpr double CellWidth = 9.6;
constexpr double CellHeight = 20;
constexpr double FontSize = 16;

// Quotes pass through unchanged, so the result suits element content but not attribute values.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// Six significant digits hide binary rounding: 3 * 9.6 prints as 28.8.
std::string Number(double value) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%g", value);
  return text.data();
}

}  // namespace

std::string ScreenToSvg(const testing::VtScreen& screen, const std::string& title) {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(80 * CellWidth) +
                    "\" height=\"" + Number(25 * CellHeight) + "\" viewBox=\"0 0 " +
                    Number(80 * CellWidth) + " " + Number(25 * CellHeight) + "\">\n";
  svg += "<title>" + Escaped(title) + "</title>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n";
  svg += "<g font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" font-size=\"" +
         Number(FontSize) + "\" xml:space=\"preserve\">\n";
  for (int row = 1; row <= 25; ++row) {
    const double baseline = (row - 1) * CellHeight + CellHeight * 0.75;
    // The loop has no step of its own. A run takes at least its non-blank first cell, so end
    // always moves past column.
    for (int column = 1; column <= 80;) {
      const std::string cell = screen.Text(column, row, 1);
      if (cell == " ") {
        ++column;
        continue;
      }
      // A run of cells in one colour, placed at its first column.
      const int colour = screen.Colour(column, row);
      std::string run;
      int end = column;
      while (end <= 80 && screen.Colour(end, row) == colour) {
        const std::string next = screen.Text(end, row, 1);
        // A lone space stays in the run, but two blanks or a space in column 80 end it. "A B  C"
        // gives "A B" with end at 4, then "C" at column 6.
        if (next == " " && (end == 80 || screen.Text(end + 1, row, 1) == " ")) break;
        run += next;
        ++end;
      }
      // A negative colour falls back to light grey.
      const char* fill = colour >= 0 ? Palette[static_cast<std::size_t>(colour)] : Palette[7];
      // textLength pins the run to whole cells, so a font of another width still keeps the grid.
      svg += "<text x=\"" + Number((column - 1) * CellWidth) + "\" y=\"" + Number(baseline) +
             "\" fill=\"" + fill + "\" textLength=\"" + Number((end - column) * CellWidth) +
             "\" lengthAdjust=\"spacingAndGlyphs\">" + Escaped(run) + "</text>\n";
      column = end;
    }
  }
  svg += "</g>\n";
  // The cursor, as the PC drew it: an underline in light grey.
  svg += "<rect x=\"" + Number((screen.CursorColumn() - 1) * CellWidth) + "\" y=\"" +
         Number(screen.CursorRow() * CellHeight - 3) + "\" width=\"" + Number(CellWidth) +
         "\" height=\"2\" fill=\"#AAAAAA\"/>\n";
  svg += "</svg>\n";
  return svg;
}

}  // namespace mvz::pictures
