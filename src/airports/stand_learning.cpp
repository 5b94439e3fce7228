#include "airports/stand_learning.h"

void gf_learnStand(const LiveAircraft& /*aircraft*/, bool /*notAirborne*/) {}
