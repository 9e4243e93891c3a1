// The way out's one stack of undos: whatever the run did before (raw mode
// taken again after every stop or SIGCONT, the screen handed back and taken
// again at every Ctrl-Z), a way out hands the screen back once, and a
// second way out finds nothing left to undo.
#include "terminal/way_out.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <string>

namespace mvz::terminal {
namespace {

std::string ReadWhatIsThere(int fd) {
  std::string bytes;
  std::array<char, 256> buffer{};
  for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;) {
    bytes.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return bytes;
}

TEST(WayOut, HandsTheScreenBackOnceHoweverOftenTheRunStoppedAndWentOn) {
  int screen[2];
  ASSERT_EQ(pipe2(screen, O_NONBLOCK | O_CLOEXEC), 0);
  way_out::PrepareScreen(screen[1], "<hand back>");
  const termios modes{};  // put back on a pipe: refused, and harmless
  for (int stop = 0; stop < 40; ++stop) {
    way_out::PushRawModes(screen[0], modes);  // raw mode again after the stop
    way_out::NoteScreenTaken(true);
    way_out::NoteScreenTaken(false);  // Ctrl-Z: the console hands it back itself
  }
  way_out::NoteScreenTaken(true);
  EXPECT_EQ(ReadWhatIsThere(screen[0]), "") << "nothing written before the way out";
  way_out::UndoAll();
  EXPECT_EQ(ReadWhatIsThere(screen[0]), "<hand back>");
  way_out::UndoAll();
  EXPECT_EQ(ReadWhatIsThere(screen[0]), "") << "undone once only";

  // A screen the console has handed back is not handed back again.
  way_out::NoteScreenTaken(true);
  way_out::NoteScreenTaken(false);
  way_out::UndoAll();
  EXPECT_EQ(ReadWhatIsThere(screen[0]), "");
  way_out::PrepareScreen(-1, {});
  close(screen[0]);
  close(screen[1]);
}

}  // namespace
}  // namespace mvz::terminal
