// The least form of names whose own code has not landed yet.
#pragma once

// g_learningAllowed has landed with the learned airport files.
#include "airports/learned_airport_files.h"
