// The subset of <windows.h> that Halcyra uses, for builds on other systems.
// Names, types, values and signatures are those of the Windows SDK; the
// behaviour lives in platform/win32/src. Program code includes this header
// exactly as it would include the real one.
#pragma once

#include "win32/base_types.h"
#include "win32/errors.h"
#include "win32/strings.h"
#include "win32/files.h"
#include "win32/modules.h"
#include "win32/sync.h"
#include "win32/user.h"
#include "win32/gdi.h"
