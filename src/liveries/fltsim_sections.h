// One [fltsim.N] section of an aircraft.cfg turned into at most one livery:
// its title, airline, registration (atc_id) and cargo flag; the type is the
// file's model. And the correction of a scanned livery from the data base's
// registration table.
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

// Zero or one livery; what cannot be used is reported. `lines` starts with
// the header; trailing empty and commented lines are removed from it. Scan
// tasks, many at once. A standard exception is logged and thrown on.
std::vector<LiveryData> gf_procesFltSimSection(int folderIndex, std::vector<std::string>& lines,
                                               const std::string& model, const std::filesystem::path& path,
                                               const std::string& folder);

// The registration of an accepted atc_id value: one registration only (several give none), each part at most 12 characters and
// without wild cards; a bad part is logged and gives none. `title` as far as
// known, for the log lines.
std::string gf_sectionRegistration(const std::string& value, const std::string& title);

// Cargo flag, airline (operator first) and type from the data base's entry
// for the livery's atc_id; each change is noted in g_liveryCorrections. The
// scan driver's thread, after every task has ended.
void gf_correctLiveryFromDbase(LiveryData& livery);
