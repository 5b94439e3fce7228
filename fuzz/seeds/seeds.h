// The seed writers, one file per area of the program.
#pragma once

#include <string>
#include <string_view>

#include "support/temp_folder.h"

namespace hcy::fuzz::seeds {

// Writes `bytes` as the seed `name` of `target`.
void seed(const std::string& target, const std::string& name, std::string_view bytes);

void feedSeeds();
void liverySeeds();
void airportSeeds();
void settingSeeds();
void simSeeds();
void numberSeeds();

}  // namespace hcy::fuzz::seeds
