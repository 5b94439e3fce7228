#include "airports/parking_state.h"

std::string g_reservedStand;
