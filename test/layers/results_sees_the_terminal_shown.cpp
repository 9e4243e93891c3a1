// Built as the results are: the console and the printer the terminal shows
// them, and the platform's files.
#include "mvz/system/file_handle.hpp"
#include "mvz/terminal/console.hpp"
#include "mvz/terminal/printer.hpp"
