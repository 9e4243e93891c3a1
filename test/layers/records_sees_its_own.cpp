// Built as the records are: their own headers, the engine's door and the
// platform's build.
#include "engine/engine.hpp"
#include "records/ranking_state.hpp"
#include "system/file_handle.hpp"
