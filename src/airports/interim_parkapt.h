// The least form of names whose own code has not landed yet.
#pragma once

void gf_calculateStaticParking();
void gf_enableParkingControls();
