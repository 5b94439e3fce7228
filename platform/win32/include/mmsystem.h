// Multimedia system (mmsystem.h), for builds on other systems: the program
// uses only its timer part.
#pragma once

#include "timeapi.h"
