#include <gtest/gtest.h>

#include "mvz/terminal/console.hpp"
#include "scripted_console.hpp"
#include "terminal/ansi.hpp"

namespace mvz::terminal {
namespace {

// The PC palette by number, and the SGR code each must be sent as.
TEST(ColourTable, MapsEveryPcColourToItsSgrCode) {
  const std::pair<Colour, int> expected[] = {
      {Colour::Black, 30},     {Colour::Blue, 34},         {Colour::Green, 32},
      {Colour::Cyan, 36},      {Colour::Red, 31},          {Colour::Magenta, 35},
      {Colour::Brown, 33},     {Colour::LightGrey, 37},    {Colour::DarkGrey, 90},
      {Colour::LightBlue, 94}, {Colour::LightGreen, 92},   {Colour::LightCyan, 96},
      {Colour::LightRed, 91},  {Colour::LightMagenta, 95}, {Colour::Yellow, 93},
      {Colour::White, 97},
  };
  for (const auto& [colour, code] : expected) {
    EXPECT_EQ(ansi::ForegroundOf(colour), code) << "PC colour " << static_cast<int>(colour);
  }
}

// The same, as a terminal shows it: each colour's letter reads back as that
// PC colour, on palette black.
TEST(ColourTable, TerminalShowsEachColourOnBlack) {
  testing::ScriptedConsole run("");
  Console& console = run.Console();
  console.ClearScreen();
  for (int number = 0; number < 16; ++number) {
    console.SetTextColor(static_cast<Colour>(number));
    console.WriteText("X");
  }
  console.Flush();
  auto screen = run.FinalScreen();
  for (int number = 0; number < 16; ++number) {
    EXPECT_EQ(screen->Colour(number + 1, 1), number);
    EXPECT_TRUE(screen->BlackBackground(number + 1, 1));
  }
  EXPECT_TRUE(screen->BlackBackground(40, 20)) << "cleared cells must be black, not the default";
}

}  // namespace
}  // namespace mvz::terminal
