#include "liveries/livery_index.h"

std::unordered_map<std::string, std::vector<std::string_view>> g_paxByType;
std::unordered_map<std::string, std::vector<std::string_view>> g_cargoByType;
