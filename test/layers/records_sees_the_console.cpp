// Built as the records are: the console is a layer the records do not sit
// on, so this must not build.
#include "mvz/terminal/console.hpp"
