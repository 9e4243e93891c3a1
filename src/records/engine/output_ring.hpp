// A ring of buffers that several threads fill and one thread empties in
// order: buffer k goes to slot k % slots once the emptying thread is done
// with buffer k - slots there. Its memory is given to it whole, so that
// nothing a filling thread does can fail and leave the other waiting.
#pragma once

#include "inside.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>


namespace mvz::records::engine {

class OutputRing {
 public:
  // `memory` holds `slots` buffers of `bufferSize` bytes, one after the other.
  OutputRing(char* memory, std::size_t slots, std::size_t bufferSize);

  // For a filling thread: where buffer k goes, once its slot is free; null
  // once the ring has been abandoned.
  char* WaitToFill(std::uint64_t k);
  void Filled(std::uint64_t k);

  // For the emptying thread: buffer k, once it has been filled, and then
  // its slot given back.
  const char* WaitFilled(std::uint64_t k);
  void Emptied(std::uint64_t k);

  // The emptying thread gives up: every filling thread that waits, or will,
  // is let go.
  void Abandon();

 private:
  [[nodiscard]] std::size_t SlotOf(std::uint64_t k) const { return static_cast<std::size_t>(k % slots_); }

  char* memory_;
  std::size_t bufferSize_;
  std::size_t slots_;
  std::vector<std::atomic<std::uint64_t>> freeFor_;  // the buffer each slot may take next
  std::vector<std::atomic<std::uint64_t>> holds_;    // 1 + the buffer filled in each slot
  std::atomic<bool> abandoned_{false};
};

}  // namespace mvz::records::engine
