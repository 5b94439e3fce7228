// parameters.xml on disk. Every change of one setting is a whole load, change
// and save of the file; g_parametersMutex keeps those from interleaving, so
// no save works on a file that another one is rewriting.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include <pugixml.hpp>

extern std::mutex g_parametersMutex;

// Stores one setting's value text in parameters.xml (creating the file or the
// element when missing) and logs "{key}={value}".
void gf_saveParameter(std::string_view key, std::string_view valueText);

// Removes one setting's element from parameters.xml when it is there.
void gf_removeParameter(std::string_view key);
