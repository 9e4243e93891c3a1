// Built as the records are: the engine's own headers are its alone, behind
// its door, so this must not build, neither by the records' include path
// nor by the place of a file in src/records, beside the engine's folder.
#include "engine/line_scanner.hpp"
