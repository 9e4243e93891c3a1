// The key decoder and the line editor in a single-byte locale (Latin-1 and
// the like), where every byte is one character. A zero byte in the input
// stands for a pause in the typing (the decoder is flushed there).
//
// Input without an Esc is checked against a small model of the keyboard: each
// byte is a key of its own or nothing. With Esc in it (special and Alt keys),
// what comes out must still be keys a line may hold, and never more keys than
// bytes. Every line the editor makes holds only printable characters of the
// set, at most a line's worth of them.
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "mvz/terminal/key_decoder.hpp"
#include "mvz/terminal/screen.hpp"
#include "terminal/line_editor.hpp"

namespace {

using mvz::terminal::Key;
using mvz::terminal::KeyKind;
using mvz::terminal::WaitEnd;

constexpr unsigned char Pause = 0x00;
constexpr unsigned char Esc = 0x1B;

bool PrintableInSet(char32_t c) { return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF); }

// What one byte of a single-byte keyboard is, Esc aside.
std::optional<Key> ModelKey(unsigned char byte, bool afterCarriageReturn) {
  if (PrintableInSet(byte)) return Key{KeyKind::Character, byte};
  switch (byte) {
    case '\r': return Key{KeyKind::Enter};
    case '\n': return afterCarriageReturn ? std::nullopt : std::optional(Key{KeyKind::Enter});
    case 0x08:
    case 0x7F: return Key{KeyKind::Backspace};
    case '\t': return Key{KeyKind::Character, U' '};
    case 0x0C: return Key::Ending(WaitEnd::Repaint);
    case 0x03: return Key::Ending(WaitEnd::Interrupt);
    case 0x04: return Key{KeyKind::EndOfFile};
    case 0x1A: return Key::Ending(WaitEnd::Suspend);
    default: return std::nullopt;  // other control codes, C1 codes 0x80 to 0x9F
  }
}

std::deque<Key> Decode(std::string_view bytes) {
  mvz::terminal::KeyDecoder decoder(mvz::terminal::CharacterSet::SingleByte);
  std::deque<Key> keys;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == Pause) {
      decoder.Flush(keys);
      if (decoder.AwaitsRestOfKey()) std::abort();
    } else {
      decoder.Feed(byte, keys);
    }
  }
  decoder.Flush(keys);
  return keys;
}

std::deque<Key> Model(std::string_view bytes) {
  std::deque<Key> keys;
  bool afterCarriageReturn = false;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == Pause) continue;  // a pause changes nothing without an Esc
    if (const auto key = ModelKey(byte, afterCarriageReturn)) keys.push_back(*key);
    afterCarriageReturn = byte == '\r';
  }
  return keys;
}

// Feeds `keys` to line editors in turn, as the console does line after line.
void EditLines(const std::deque<Key>& keys) {
  mvz::terminal::Screen screen;
  auto editor = std::make_optional<mvz::terminal::LineEditor>(screen, mvz::terminal::CharacterSet::SingleByte);
  const auto checkLine = [&] {
    const std::string& line = editor->Line();
    if (line.size() > mvz::terminal::LineCapacity) std::abort();
    for (const char c : line) {
      if (!PrintableInSet(static_cast<unsigned char>(c))) std::abort();
    }
  };
  for (const Key& key : keys) {
    if (!key.IsKey()) continue;  // Ctrl-C, Ctrl-Z, Ctrl-L: the console's, not the line's
    const std::optional<WaitEnd> end = editor->Feed(key);
    checkLine();
    const mvz::terminal::Position cursor = screen.Cursor();
    if (cursor.column < 1 || cursor.column > mvz::terminal::ScreenColumns || cursor.row < 1 ||
        cursor.row > mvz::terminal::ScreenRows) {
      std::abort();
    }
    if (end) editor.emplace(screen, mvz::terminal::CharacterSet::SingleByte);  // the line is over
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::deque<Key> keys = Decode(bytes);

  if (bytes.find(static_cast<char>(Esc)) == std::string_view::npos) {
    if (keys != Model(bytes)) std::abort();
  } else {
    if (keys.size() > bytes.size()) std::abort();
    for (const Key& key : keys) {
      if (key.IsKey() && key.kind == KeyKind::Character && !PrintableInSet(key.character)) std::abort();
      // Of the reasons a wait ends, the keys give only their own; the input's
      // end, a timeout or a stop come from the console's reader.
      if (!key.IsKey() && key.end != WaitEnd::Interrupt && key.end != WaitEnd::Suspend &&
          key.end != WaitEnd::Repaint) {
        std::abort();
      }
    }
  }
  EditLines(keys);
  return 0;
}
