// Every header of the engine but its door (mvz/engine/engine.hpp) includes
// this one first, by its name beside them: they are the engine's own, and
// its tests'. A file of the records sits beside the engine's folder, where
// an include of "engine/..." finds them by the file's own place whatever
// its include path says; this makes such a file fail to build instead,
// however it reached the header.
#pragma once

#ifndef MVZ_ENGINE_INSIDE
#error "the engine's own header: the records see the engine through mvz/engine/engine.hpp alone"
#endif
