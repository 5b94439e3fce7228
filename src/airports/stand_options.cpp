#include "airports/stand_options.h"

std::vector<std::pair<std::int32_t, std::int32_t>> g_learnedStandSlots;

bool gf_addRealOption(std::int32_t /*standIndex*/, const LiveAircraft& /*aircraft*/, bool /*track*/, WeekSlot /*w*/,
                      bool /*forget*/) {
  return false;
}

bool gf_noteLearnedSlot(WeekSlot w, std::int32_t hexId, bool force) {
  const auto slot = static_cast<std::int32_t>(w.slot());
  for (auto& entry : g_learnedStandSlots) {
    if (entry.first == hexId) {
      if (!force && (slot - entry.second + 48) % 48 < 3) {
        return false;
      }
      entry.second = slot;
      return true;
    }
  }
  g_learnedStandSlots.emplace_back(hexId, slot);
  return true;
}
