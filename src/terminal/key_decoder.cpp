#include "mvz/terminal/key_decoder.hpp"

namespace mvz::terminal {
namespace {

constexpr unsigned char CtrlC = 0x03;
constexpr unsigned char CtrlD = 0x04;
constexpr unsigned char BS = 0x08;
constexpr unsigned char Tab = 0x09;
constexpr unsigned char LF = 0x0A;
constexpr unsigned char CtrlL = 0x0C;
constexpr unsigned char CR = 0x0D;
constexpr unsigned char CtrlZ = 0x1A;
constexpr unsigned char ESC = 0x1B;
constexpr unsigned char DEL = 0x7F;

}  // namespace

void KeyDecoder::Feed(unsigned char byte, std::deque<Key>& out) {
  switch (state_) {
    case State::Ground: Ground(byte, out); return;
    case State::Utf8: InUtf8(byte, out); return;
    case State::Escape: AfterEscape(byte, out); return;
    case State::AltUtf8: {
      const Utf8Decoder::Step step = utf8_.Feed(byte);
      if (step == Utf8Decoder::Step::NeedMore) return;
      state_ = State::Ground;
      if (step == Utf8Decoder::Step::BrokenOff) Ground(byte, out);  // not part of it
      return;
    }
    case State::Csi: InSequence(byte, out); return;
    case State::CsiLinux:
    case State::Ss3:
      state_ = State::Ground;
      return;
    case State::MouseReport:
      if (--mouseBytesLeft_ == 0) state_ = State::Ground;
      return;
  }
}

void KeyDecoder::InUtf8(unsigned char byte, std::deque<Key>& out) {
  switch (utf8_.Feed(byte)) {
    case Utf8Decoder::Step::NeedMore:
      if (sequenceLength_ < sequence_.size()) sequence_[sequenceLength_++] = byte;
      return;
    case Utf8Decoder::Step::Character:
      out.push_back(Key{KeyKind::Character, utf8_.Codepoint()});
      break;
    case Utf8Decoder::Step::Refused:
      Stray(out, byte);  // a malformed character
      break;
    case Utf8Decoder::Step::BrokenOff:
      Stray(out);  // a broken sequence
      state_ = State::Ground;
      Ground(byte, out);
      return;
  }
  state_ = State::Ground;
}

void KeyDecoder::AfterEscape(unsigned char byte, std::deque<Key>& out) {
  if (byte == '[') {
    state_ = State::Csi;
    csiHasParameters_ = false;
  } else if (byte == 'O') {
    state_ = State::Ss3;
  } else if (byte < 0x20) {
    // Esc, then a key of its own: Enter, Ctrl-C, another Esc...
    out.push_back(Key{KeyKind::Escape});
    state_ = State::Ground;
    Ground(byte, out);
  } else if (byte >= 0x80 && set_ == CharacterSet::Utf8 && utf8_.Feed(byte) == Utf8Decoder::Step::NeedMore) {
    state_ = State::AltUtf8;  // Alt and a letter beyond ASCII: the rest of it goes too
  } else {
    state_ = State::Ground;  // Alt and a character: nothing to do here
  }
}

void KeyDecoder::InSequence(unsigned char byte, std::deque<Key>& out) {
  if (byte == '[' && !csiHasParameters_) {
    state_ = State::CsiLinux;  // ESC [ [ A: the Linux console's F1..F5
  } else if (byte == 'M' && !csiHasParameters_) {
    // An X10 mouse report: button, column and row follow as bytes, each 32
    // plus its value, up to 255, whatever they look like.
    state_ = State::MouseReport;
    mouseBytesLeft_ = 3;
  } else if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::Ground;  // final byte: the whole sequence is ignored
  } else if (byte < 0x20 || byte > 0x7E) {
    state_ = State::Ground;  // not a sequence after all
    Ground(byte, out);
  } else {
    csiHasParameters_ = true;
  }
}

void KeyDecoder::Flush(std::deque<Key>& out) {
  if (state_ == State::Escape) out.push_back(Key{KeyKind::Escape});
  if (state_ == State::Utf8) Stray(out);
  utf8_.Reset();
  state_ = State::Ground;
}

void KeyDecoder::Stray(std::deque<Key>& out, int byte) {
  if (strayBytesAreLatin1_) {
    // The C1 controls (0x80 to 0x9F) mean nothing here, as any control code.
    for (std::size_t i = 0; i < sequenceLength_; ++i) {
      if (sequence_[i] >= 0xA0) out.push_back(Key{KeyKind::Character, sequence_[i]});
    }
    if (byte >= 0xA0) out.push_back(Key{KeyKind::Character, static_cast<char32_t>(byte)});
  }
  sequenceLength_ = 0;
}

void KeyDecoder::Ground(unsigned char byte, std::deque<Key>& out) {
  const bool afterCarriageReturn = afterCarriageReturn_;
  afterCarriageReturn_ = false;
  if (byte >= 0x20 && byte < DEL) {
    out.push_back(Key{KeyKind::Character, byte});
    return;
  }
  if (byte >= 0xA0 && set_ == CharacterSet::SingleByte) {
    out.push_back(Key{KeyKind::Character, byte});  // one byte, one character
    return;
  }
  if (byte >= 0x80) {
    if (set_ == CharacterSet::SingleByte) return;  // a C1 control code
    sequenceLength_ = 0;
    if (utf8_.Feed(byte) == Utf8Decoder::Step::NeedMore) {
      sequence_[sequenceLength_++] = byte;
      state_ = State::Utf8;
    } else {
      Stray(out, byte);  // it cannot start a character
    }
    return;
  }
  switch (byte) {
    case CR:
      afterCarriageReturn_ = true;
      out.push_back(Key{KeyKind::Enter});
      return;
    case LF:
      if (!afterCarriageReturn) out.push_back(Key{KeyKind::Enter});
      return;
    case BS:
    case DEL:
      out.push_back(Key{KeyKind::Backspace});
      return;
    case Tab:
      // Shown as one blank, and stored as the blank it shows: a tab in a
      // name would be a field separator nobody sees.
      out.push_back(Key{KeyKind::Character, U' '});
      return;
    case CtrlL:
      out.push_back(Key::Ending(WaitEnd::Repaint));
      return;
    case ESC:
      state_ = State::Escape;
      return;
    case CtrlC:
      out.push_back(Key::Ending(WaitEnd::Interrupt));
      return;
    case CtrlD:
      out.push_back(Key{KeyKind::EndOfFile});
      return;
    case CtrlZ:
      out.push_back(Key::Ending(WaitEnd::Suspend));
      return;
    default:
      return;  // other control codes and stray bytes mean nothing here
  }
}

}  // namespace mvz::terminal
