#include "mvz/system/held_lock_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>

namespace mvz::system {
namespace {

// Reached from signal handlers: plain atomics only. The folder is set last
// and cleared first, so a handler sees either nothing or both names.
std::atomic<int> heldFolder{-1};
std::atomic<const char*> heldTemporary{nullptr};
std::atomic<const char*> heldLock{nullptr};
std::atomic<bool> noted{false};

}  // namespace

void NoteHeldLockFile(int folder, const char* temporary, const char* lock) {
  heldTemporary.store(temporary);
  heldLock.store(lock);
  heldFolder.store(folder);
  noted.store(true);
}

void ForgetHeldLockFile() {
  noted.store(false);
  heldLock.store(nullptr);
  heldTemporary.store(nullptr);
}

void RemoveHeldLockFileAtSignal() {
  if (!noted.exchange(false)) return;
  const int folder = heldFolder.load();
  if (const char* lock = heldLock.load(); lock != nullptr) unlinkat(folder, lock, 0);
  if (const char* temporary = heldTemporary.load(); temporary != nullptr) unlinkat(folder, temporary, 0);
}

}  // namespace mvz::system
