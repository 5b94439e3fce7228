#include "airports/interim_conflicts.h"

// The least form until the static parking's own code lands: no limit.
void gf_limitParkedLive(int /*arriving*/) {}
