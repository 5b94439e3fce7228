// Rules that take an aircraft out because it duplicates or endangers
// another.
//
// Minimal for now: the ghost rule alone (complete); the stand, static-twin
// and collision rules come with the conflict code.
#pragma once

#include <string>

// A live aircraft flying as `callsign` followed by "_" is a ghost of the one
// with `callsign`: it is removed and its callsign recorded in
// g_ghostCallsigns.
void gf_removeGhost(const std::string& callsign);
