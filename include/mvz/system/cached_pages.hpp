// The page cache of a file we are done with.
#pragma once

namespace mvz::system {

// Lets the kernel drop the cached pages of the file open as `fd` now (only
// its clean ones: nothing of the file changes). Freeing a file's blocks later
// (its last descriptor closed once it has been replaced) is then quicker.
// Only a hint: a kernel that ignores it loses nothing.
void DropCachedPages(int fd);

}  // namespace mvz::system
