// The lock file that this run holds in a shared folder, or has begun to
// make there, kept where a signal's last act can reach it: a run ended by
// a signal takes its lock with it instead of holding the other machines'
// candidates up until the lock goes stale.
#pragma once

namespace mvz::system {

// From now on a signal that ends the run removes `lock` (unless only the
// temporary file is made yet, `lock` null) and `temporary` in `folder`.
// Both texts must last until ForgetHeldLockFile. A run holds one such lock
// at a time: a second note replaces the first.
void NoteHeldLockFile(int folder, const char* temporary, const char* lock);
void ForgetHeldLockFile();

// Async-signal-safe: removes what NoteHeldLockFile named, once.
void RemoveHeldLockFileAtSignal();

}  // namespace mvz::system
