#include "engine/user_sim_data.h"

std::mutex g_userSimDataMutex;
UserSimData g_userSimData;
