// The walk of one livery folder: every aircraft.cfg below it is read by a
// scan task of its own, at most g_taskLimit at once, and the liveries reach
// g_liveries in the order in which the walk met their files, whatever the
// order in which the tasks finish.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "liveries/aircraft_dbase.h"
#include "liveries/aircraft_lookups.h"
#include "liveries/liveries_scanned.h"
#include "liveries/livery_index.h"
#include "liveries/livery_record.h"
#include "liveries/registration_codes.h"
#include "liveries/registration_lookup.h"
#include "liveries/similar_types.h"

// A reader of one aircraft.cfg: (folder index, path) -> its liveries; it
// calls gf_taskDone when it ends, normally or by an exception.
using LiveryFileReader = std::function<std::vector<LiveryData>(int, std::filesystem::path)>;

// Walks the folder and appends the liveries of its files to g_liveries.
// Throws nothing: every failure is logged and the walk goes on or ends.
// Start-up worker.
void gf_scanLiveryFolder(int folderIndex, const std::filesystem::path& folder);

// The same walk with the readers given: `standard` for ordinary files,
// `ivao` for files of the IVAO model packages.
void gf_scanLiveryFolderWith(int folderIndex, const std::filesystem::path& folder, const LiveryFileReader& standard,
                             const LiveryFileReader& ivao);

// The walk does not go below a path that names a scenery or publisher
// package, or whose UTF-8 text is 250 characters long or longer.
bool gf_prunedPath(const std::string& pathText);
// An IVAO package path: read by the IVAO reader.
bool gf_isIvaoPath(const std::string& pathText);
