#include "engine/interim_conflicts.h"

// The least form until its own code lands: no static creation is queued.
bool gf_cancelStaticCreation(const std::string& /*callsign*/) { return false; }
