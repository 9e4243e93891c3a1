// Built as the flow is: the two headers the records show it.
#include "mvz/records/ranking.hpp"
#include "mvz/records/register.hpp"
