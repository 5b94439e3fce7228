// The least form of the arrival at a stand until its own code lands: no
// stand is chosen, and an arrival changes nothing.
#include "engine/aircraft_records.h"

bool LiveAircraft::chooseArrivalStand(bool /*wide*/) { return false; }

void LiveAircraft::arriveAtStand() {}
