// Built as the flow is: the records' engine is theirs alone, so this must
// not build.
#include "mvz/engine/engine.hpp"
