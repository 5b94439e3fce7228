// The least form of an engine name the livery matching summary uses, until
// its own code lands.
#pragma once

#include <string>
#include <vector>

// The not-created list, sorted, each text once, two blanks before each.
std::vector<std::string> gf_notCreatedLines();
