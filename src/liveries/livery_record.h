// One installed AI livery: the airline and type it serves, the title under
// which the simulator creates the object, and the registration it carries.
//
// Titles are unique within a scan: the first fltsim section that reaches the
// title set with a title makes the record, every later one gets an empty
// record. The scan tasks convert sections in parallel, so the set has a
// mutex of its own, held for one insertion only.
#pragma once

#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/held_lines.h"

struct LiveryData {
  LiveryData() = default;
  // Claims the title (gf_claimLiveryTitle). A title seen before gives an
  // empty record (four empty texts, folder index 0, not cargo). Note the
  // passenger flag: cargo is its negation.
  LiveryData(int folderIndex, std::string airlineCode, std::string icaoType, bool passenger, std::string liveryTitle,
             std::string atcId, std::string duplicateLine = {});

  // Title, airline, type, atc_id and cargo; the folder index takes no part.
  bool operator==(const LiveryData& other) const;

  // An empty airline marks a livery that was not made.
  bool empty() const { return airline.empty(); }

  std::string airline;  // ICAO airline code; "ZZZ" generic, "PVT" private
  std::string type;     // ICAO type code
  std::string title;    // exactly as the simulator knows it
  std::string atc_id;   // registration; empty when the livery has none
  int folderIndex = 0;  // position of its folder in the scan's folder list
  bool cargo = false;
};

// Every title made into a record since the last end-of-scan reset. A hash
// set: every task of the scan inserts each of its titles under the one
// mutex, and a tree's walk of a hundred thousand titles held it longest.
extern std::unordered_set<std::string> g_liveryTitles;
extern std::mutex g_liveryTitlesMutex;

// Inserts the title under the set's mutex; true when it was new. A title
// taken already adds the duplicate line (when there is one) to the
// incomplete-sections report and gives false.
//
// While a HeldTitleClaims lives on the thread, the claim goes into the hold
// instead and is settled later: the scans read many files side by side, and
// which of two packages with one title makes the record is the one a walk
// meets first, not the one read first. A title already in the hold is
// refused at once.
bool gf_claimLiveryTitle(const std::string& title, std::string duplicateLine = {});

struct TitleClaim {
  std::string title;
  std::string duplicateLine;
};
using HeldTitleClaims = LineHold<struct TitleClaimsTag, TitleClaim>;
// Claims held while one file was read, in their order; the liveries of the
// titles that an earlier file took already leave the file's results.
void gf_settleTitleClaims(std::vector<TitleClaim>& claims, std::vector<LiveryData>& liveries);
