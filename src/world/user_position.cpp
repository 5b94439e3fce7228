/*
 * Holds the user aircraft's state; the copy is locked against half-written blocks.
 */
#include "world/user_position.h"

UserSimData g_userPosition;
std::mutex g_userSimDataMutex;
UserSimData g_userSimData;
std::atomic<bool> g_userOnGround{false};

UserSimData gf_userSimDataCopy() {
  std::lock_guard lock(g_userSimDataMutex);
  return g_userSimData;
}
