#include "feed/parked_cleanup.h"

#include <algorithm>

#include "core/parameters.h"

void gf_dropOverFit(std::vector<ParkedTrafficRecord>& records) {
  const int maxFit = MAX_FIT.value.load();
  std::erase_if(records, [maxFit](const ParkedTrafficRecord& record) { return record.fit > maxFit; });
}

void gf_mergeParkedRecord::operator()(const ParkedTrafficRecord& record) {
  const bool duplicate = std::any_of(merged.begin(), merged.end(), [&record](const ParkedTrafficRecord& kept) {
    return kept.stand == record.stand || (!record.callsign.empty() && kept.callsign == record.callsign);
  });
  if (duplicate) {
    changed = true;
  } else {
    merged.push_back(record);
  }
}
