#pragma once
#include "win32/base_types.h"
