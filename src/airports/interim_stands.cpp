// The least form until its own code lands.
#include "airports/interim_stands.h"
