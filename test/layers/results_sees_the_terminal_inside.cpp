// Built as the results are: the line editor is the terminal's own, behind
// the console, so this must not build.
#include "terminal/line_editor.hpp"
