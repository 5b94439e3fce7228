#include "engine/user_stand.h"

#include <string>

#include "engine/park_airports.h"
#include "airports/stands.h"
#include "core/run_flags.h"
#include "core/thread_role.h"
#include "core/window_state.h"
#include "engine/sim_client.h"

namespace {

constexpr double kStandStillKnots = 2.0;

void lf_showUserStand(const UserSimData& user) {
  const std::string name = gf_nearestStandName(user.latitude, user.longitude);
  if (!name.empty() && name != g_userStandName) {
    g_mainWindow.setUserStandText(name);
  } else if (name.empty() && !g_userStandName.empty()) {
    g_mainWindow.setUserStandText("");
  }
  g_userStandName = name;
}

}  // namespace

void gf_userAtStand() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop, hcy::ThreadRole::kFinalExit);
  const UserSimData user = gf_userSimDataCopy();
  if (!g_userStateKnown || user.groundVelocity > kStandStillKnots) {
    return;
  }
  const std::string name = gf_nearestStandName(user.latitude, user.longitude);
  if (name.empty() || g_parkAirports.empty()) {
    return;
  }
  ParkAirportEntry& first = g_parkAirports.front();
  if (first.icao == g_parkAirport.code && first.stand != name) {
    first.stand = name;
    gf_addParkAirport();
  }
}

void gf_serveUserStandRequests() {
  hcy::requireThread(hcy::ThreadRole::kMainLoop, hcy::ThreadRole::kFinalExit);
  lf_showUserStand(gf_userSimDataCopy());
  if (g_userAtStandRequested.exchange(false)) {
    gf_userAtStand();
  }
}
