// The least form until its own code lands.
#include "airports/interim_parkapt.h"

#include "airports/parking_state.h"

void gf_calculateStaticParking() {}
void gf_enableParkingControls() { g_parkingBusy = false; }
