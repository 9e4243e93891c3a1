// Built as the records are: their own headers, the engine's door and the
// platform's build.
#include "mvz/engine/engine.hpp"
#include "mvz/system/file_handle.hpp"
#include "records/ranking_state.hpp"
