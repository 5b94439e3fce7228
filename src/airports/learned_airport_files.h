// What live traffic taught about the park airport's stands, and the settings
// kept per airport, stored in a learned file beside the airport file it
// belongs to: airports/learned/{stock | simaddon | thirdparty/<publisher>}/
// CODE.xml. A learned file is laid over the stands just read from the airport
// file; a handmade one (it carries the parameter "handmade") replaces them.
// Also the two quality factors of the park airport's stands.
//
// Runs on the thread that loads and leaves the park airport (the main loop,
// or the exit routine at the end of the run); those never overlap.
#pragma once

#include <pugixml.hpp>

#include <filesystem>
#include <string>

#include "airports/apf_state.h"
#include "airports/stands.h"

// Soft learning is allowed at the park airport: its file's real quality is
// below 45 or it has fewer than 20 stands. Set by the park airport's load
// through gf_decideLearningAllowed.
extern bool g_learningAllowed;
// Decides g_learningAllowed from g_parkApfQuality and g_stands once the park
// airport's file is loaded, and returns it.
bool gf_decideLearningAllowed();

// The learned file that belongs to an airport file path as the search found
// it (a server path "archive/...", or a generated file "airports/my_...").
std::filesystem::path gf_learnedApfPath(const std::string& path, const std::string& publisher);

// Lays the learned file over g_stands: applies the airport's settings, then
// either replaces the stands (handmade) or merges learned stands by id and
// appends the stands made by hand. A file that does not load is kept as a
// copy "*.0.xml" and nothing of it is applied. `autoRange` computes the
// lateral range when the file switches AUTO_RANGE on: the engine's
// gf_autoRange, handed down by the park airport's load; without it the range
// waits for the main loop's next automatic step.
void gf_readLearned(const std::filesystem::path& learnedPath, const ApfHeader& header,
                    void (*autoRange)() = nullptr);

// Merges the learned parkpos into the stand when their ids are equal.
bool gf_mergeLearnedStand(const pugi::xml_node& parkpos, Stand& stand);
// Same weekday, kind, registration, airline and type, and at least one half
// hour in common.
bool gf_sameOption(const StandOption& a, const StandOption& b);

// Writes the park airport's learned file and clears the change counts.
// Throws the file-system error when the publisher's folder cannot be made.
void gf_saveLearnedApf();

// The quality factors over g_stands; (-1, -1) when no stand has an option.
ApfQuality gf_QualityFactor();
// "64", "32/70", " 5/-1", or two blanks when neither is available.
std::string gf_qualityText(ApfQuality quality);
// MAX_FIT (half hours) clamped into its range, MAX_FIT_FL from it, shown and
// logged.
void gf_setMaxFit(int value);
