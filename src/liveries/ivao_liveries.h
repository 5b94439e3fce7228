// The aircraft.cfg files of the IVAO model packages (IVAO_MTL, ivao_x-csl):
// one folder per type, named IVAO_ and the type, and titles that carry the
// airline after the type. Neither the type nor the airline is in the usual
// keys, so these files have a reader of their own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "liveries/aircraft_dbase.h"
#include "liveries/aircraft_lookups.h"
#include "liveries/liveries_scanned.h"
#include "liveries/livery_index.h"
#include "liveries/livery_record.h"
#include "liveries/registration_codes.h"
#include "liveries/registration_lookup.h"
#include "liveries/similar_types.h"

// The scan task body for an IVAO file, like gf_searchLiveriesinFile.
std::vector<LiveryData> gf_searchIvaoLiveriesInFile(int folderIndex, std::filesystem::path path);

// The type from a path that ends in IVAO_MTL (or ivao_x-csl), SimObjects,
// Airplanes, IVAO_<name>, aircraft.cfg: the first four characters of the
// name, checked against the data base and its fixes; empty (and reported)
// otherwise.
std::string gf_ivaoModelFromPath(const std::filesystem::path& path);

// One section; an empty record (empty airline) when it yields no livery.
LiveryData gf_procesIvaoFltSimSection(int folderIndex, std::vector<std::string>& lines, const std::string& model,
                                      const std::filesystem::path& path, const std::string& folder);

// The airline of a title "<model>[W] <airline>...": the three word
// characters after the type (and the W of the special folders), blanks
// between allowed, letters in any case for the type. False when the title
// has no such form.
bool gf_ivaoTitleAirline(const std::string& title, const std::string& model, bool special, std::string& airline);
