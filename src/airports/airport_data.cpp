#include "airports/airport_data.h"

std::mutex g_parkAirportMutex;
Airport g_parkAirport;
