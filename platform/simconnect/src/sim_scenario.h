// Set-up of the simulated simulator from a JSON scenario file (the format is
// described at loadScenario in simconnect_standin.h).
#pragma once

#include <string>

namespace simstandin::detail {

class World;

// Applies the scenario at `path` to the world; the caller holds the world's
// lock (or is constructing it). A file that cannot be read or holds a bad
// value changes nothing; `error` says why.
bool gf_applyScenario(World& world, const std::string& path, std::string& error);

}  // namespace simstandin::detail
