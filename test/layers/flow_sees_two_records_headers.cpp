// Built as the flow is: the two headers the records show it.
#include "records/ranking.hpp"
#include "records/register.hpp"
