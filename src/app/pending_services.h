// Services of other subsystems that the start-up, the main loop and the exit
// call, with their final names and signatures, while their own code is still
// being written. Each block belongs to one subsystem and goes away whole when
// that subsystem's real code lands: a name defined twice then fails to link.
//
// Every body does the least the life cycle needs (most do nothing), and
// records its call, so that the life cycle's own decisions can be checked.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "airports/airport_data.h"
#include "core/week_slot.h"
#include "engine/aircraft_records.h"

// ---- the record of calls ------------------------------------------------------

namespace pending {

// The names of the services called so far, in order ("gf_readDbase").
std::vector<std::string> calls();
void clearCalls();
// The next call of the service with this name throws std::runtime_error
// with the text "<name> failed"; an empty name throws nowhere.
void failNext(std::string name);
// Every later call of a service whose recorded name starts with `name` runs
// `action` after it was recorded (an empty action removes it).
void onCall(std::string name, std::function<void()> action);

}  // namespace pending

// ---- traffic engine: conflicts, flight plans ----------------------------------


// ---- liveries and aircraft data -------------------------------------------------


// ---- airports, stands and static parking ----------------------------------------

