/*
 * Passes each buffer between threads through two atomics per slot. WaitToFill waits until freeFor_
 * equals k, and Filled stores k + 1 in holds_ for WaitFilled. Emptied then moves freeFor_ on by
 * slots_, so these four calls must come in that order.
 */
#include "engine/output_ring.hpp"

#include <limits>

namespace mvz::records::engine {

OutputRing::OutputRing(char* memory, std::size_t slots, std::size_t bufferSize)
    : memory_(memory), bufferSize_(bufferSize), slots_(slots), freeFor_(slots), holds_(slots) {
  for (std::size_t slot = 0; slot < slots; ++slot) {
    freeFor_[slot] = slot;
    holds_[slot] = 0;
  }
}

char* OutputRing::WaitToFill(std::uint64_t k) {
  std::atomic<std::uint64_t>& free = freeFor_[SlotOf(k)];
  for (std::uint64_t next = free.load(); next != k; next = free.load()) {
    if (abandoned_.load()) return nullptr;
    free.wait(next);
  }
  return abandoned_.load() ? nullptr : memory_ + SlotOf(k) * bufferSize_;
}

void OutputRing::Filled(std::uint64_t k) {
  std::atomic<std::uint64_t>& held = holds_[SlotOf(k)];
  held.store(k + 1);
  held.notify_one();
}

const char* OutputRing::WaitFilled(std::uint64_t k) {
  std::atomic<std::uint64_t>& held = holds_[SlotOf(k)];
  for (std::uint64_t now = held.load(); now != k + 1; now = held.load()) held.wait(now);
  return memory_ + SlotOf(k) * bufferSize_;
}

void OutputRing::Emptied(std::uint64_t k) {
  std::atomic<std::uint64_t>& free = freeFor_[SlotOf(k)];
  // With 4 slots, emptying buffer 5 sets slot 1 to 9, the next buffer that maps there.
  free.store(k + slots_);
  free.notify_all();
}

void OutputRing::Abandon() {
  // The flag goes first, so that a filling thread woken by the changed number finds it set and
  // returns null.
  abandoned_.store(true);
  for (auto& free : freeFor_) {
    free.store(std::numeric_limits<std::uint64_t>::max());
    free.notify_all();
  }
}

}  // namespace mvz::records::engine
