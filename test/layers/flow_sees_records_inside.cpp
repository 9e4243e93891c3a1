// Built as the flow is: the records' own headers are theirs, so this must
// not build.
#include "records/ranking_place.hpp"
