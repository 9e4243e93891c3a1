// Built as the records are: their own folder holds the engine's, whose
// headers are still the engine's alone, so this must not build.
#include "records/engine/line_scanner.hpp"
