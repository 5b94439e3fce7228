#include "app/version_update.h"

// The start-up builds the steps of the update; until then there is nothing to
// bring up to date.
void lf_versionUpdate() {}
