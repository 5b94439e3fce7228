#include "engine/creation_removal.h"

#include <fmt/format.h>

#include "airports/stands.h"
#include "core/log.h"
#include "core/parameters.h"
#include "engine/aircraft_records.h"
#include "engine/engine_tick.h"
#include "app/pending_services.h"
#include "ui/main_window.h"

std::vector<std::string> g_ghostCallsigns;

void AircraftRecord::remove() {
  if (simState == kNotCreated) {
    removeFlag = true;
    return;
  }
  if (simState == kCreationRequested) {
    // The creation is on its way and the object has no id yet: a removal now
    // would be lost and the object would settle and stay. It goes as soon as
    // its settle period ends.
    settleRemoveFlag = true;
    return;
  }
  if (standId != 0) {
    if (Stand* stand = gf_standByIndex(standId)) {
      stand->heldByLive = false;
    }
  }
  simState = kRemoved;
  if (objectId != 0 && g_lookupObjectId == objectId) {
    g_lookupObjectId = 0;
    g_mainWindow.setLookupText("");
    if (!CALLSIGN_2_OBJECTID.value().empty()) {
      CALLSIGN_2_OBJECTID.setValue("");
      CALLSIGN_2_OBJECTID.showValue();
    }
  }
  if (objectId != 0) {
    g_removeIdQueue.push_back(objectId);
  } else {
    gf_logError(fmt::format("removing act {} with objectId=0 ?", logText()));
  }
}

void gf_takeOutLiveAircraft() {
  for (LiveAircraft& aircraft : g_liveAircraft) {
    if (aircraft.simState == 2) {
      aircraft.remove();
    } else if (aircraft.simState == 1 && !gf_cancelLiveCreation(aircraft.callsign)) {
      aircraft.settleRemoveFlag = true;
    }
  }
}
