#include "engine/user_position.h"

UserSimData g_userPosition;
