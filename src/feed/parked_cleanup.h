// The two clean-up steps of the parked-traffic list before the static
// parking uses it: the age limit and the duplicates. The parked-traffic fetch
// turns each fit into an age in half hours first, and sorts the list by age
// (youngest first) before the merge.
#pragma once

#include <vector>

#include "world/traffic_records.h"

// Removes, in place and keeping the order of the rest, every record older
// than MAX_FIT half hours (fit > MAX_FIT).
void gf_dropOverFit(std::vector<ParkedTrafficRecord>& records);

// One step of the duplicate merge, applied to each record of the sorted list
// in turn: a record is copied into `merged` unless `merged` already holds one
// on the same stand (two empty stands count as the same) or with the same
// non-empty callsign; then `changed` is set instead. So of several reports of
// one stand or one callsign, the youngest survives.
class gf_mergeParkedRecord {
 public:
  void operator()(const ParkedTrafficRecord& record);

  std::vector<ParkedTrafficRecord> merged;
  bool changed = false;
};
