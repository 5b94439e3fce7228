#include "airports/stand_lookup.h"

std::string gf_nearestStandName(double /*latitude*/, double /*longitude*/) { return {}; }
