// The SimConnect thread running on its own against the simulated simulator:
// the retry, the set-up, the per-second reply, the frames that send the
// queued work, the restart after three failures, and the ways the thread
// ends. The simulator's clock is stepped by the test; the thread dispatches
// in real time, and the test waits until it has handled what was sent.
#include "link_fixture.h"

#include "core/exceptions.h"
#include "core/thread_role.h"
#ifndef _WIN32
#include "win32_standin_base.h"
#endif

using namespace linktest;
using namespace std::chrono_literals;

namespace {

// The objects made by creation() stand 0.001 degrees of latitude, about 111 m, north of this
// point, and the position update in the frames test moves one to 0.01 degrees, about 1.1 km. Both
// distances are small against the 20000 m radius of requestAroundUser().
constexpr double kUserLatitude = 51.4713;
constexpr double kUserLongitude = -0.4880;

// Runs SimClient on g_simConnectThread while the test plays both the simulator and the main
// program. The test feeds the thread through the queues and globals, then uses handled() as a
// barrier before it looks at any result, because the two threads are otherwise not synchronised.
class SimThread : public LinkTest {
 protected:
  void start() { g_simConnectThread = std::jthread(SimClient); }

  // An ASSERT in a helper leaves only the helper, so a test whose connection fails still runs on
  // and fails again at its own checks.
  void startConnected() {
    start();
    ASSERT_TRUE(gf_waitUntil([] { return g_mainWindow.simConnected.load(); }));
    // The flag alone does not tell whether the messages sent so far have been worked through; the
    // marker does.
    handled();
  }

  // Returns once the thread has handled every message sent so far: the
  // simulator's messages come in order, so a marker sent last shows it.
  void handled() {
    // The marker is an exception message that the thread logs as "SIMCON EXCEP 19". The third
    // call, for example, waits until three such lines are in the log. A test that caused exception
    // 19 in another way would satisfy the wait too early, and every marker leaves a line that
    // checks on the whole log would see.
    ++markers_;
    simstandin::injectException(SIMCONNECT_EXCEPTION_INVALID_DATA_SIZE, 0, 0);
    ASSERT_TRUE(gf_waitUntil([&] { return gf_countLines("SIMCON EXCEP 19") >= markers_; }));
  }

  // The frames go out one at a time, each handled before the next. Stepping all of them at once
  // would let the simulator run ahead of the thread, and work queued in answer to one frame could
  // miss the next.
  void frames(unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
      simstandin::step(1);
      handled();
    }
  }

  static void requestAroundUser() {
    // The thread uses the same connection handle, so calls made from the test take the mutex as
    // well.
    std::lock_guard lock(g_simConnectMutex);
    // Definition 404 carries the height above ground, the ground altitude, the on-ground flag and
    // the ATC ID (see the set-up test). The ATC ID lets a reply be matched to the callsign of a
    // creation.
    SimConnect_RequestDataOnSimObjectType(g_simConnectHandle, 101, 404, 20000, SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT);
  }

  static CreateRequest creation(const char* callsign, std::int32_t hexid) {
    CreateRequest request;
    // In the order of the SimConnect structure: latitude, longitude, altitude, pitch, bank,
    // heading 90 degrees, on ground 1, airspeed 0. The object therefore starts standing on the
    // ground.
    request.initPosition = {kUserLatitude + 0.001, kUserLongitude, 0.0, 0.0, 0.0, 90.0, 1, 0};
    request.callsign = callsign;
    request.title = "Boeing 737-800 Ryanair";
    request.hexid = hexid;
    return request;
  }

  // Creates a live aircraft through the queue and lets the thread identify
  // and freeze it; its object id.
  DWORD createdObject(const char* callsign, std::int32_t hexid) {
    gf_queueCreate(creation(callsign, hexid));
    frames(3);
    requestAroundUser();
    handled();
    // One more frame, so that work queued while the reply was handled can still be sent.
    frames(1);
    const auto object = simstandin::objectByAtcId(callsign);
    // Zero means that no object with this callsign exists; callers assert against it before they
    // use the id. A valid id shows only that the simulator has the object, so identification and
    // freezing are checked separately.
    return object ? object->objectId : 0;
  }

  // The calls since the log was turned on, dispatch calls left out.
  static std::vector<std::string> calls() {
    std::vector<std::string> result;
    for (const auto& call : simstandin::calls()) {
      // The thread polls in real time, so the number of dispatch calls differs from run to run and
      // would make an exact comparison impossible.
      if (call.call != simstandin::Call::CallDispatch) {
        result.push_back(std::string(simstandin::callName(call.call)) + "(" + call.arguments + ")");
      }
    }
    return result;
  }

  // Markers sent by this test so far. GoogleTest builds a new fixture for each test, so the count
  // starts at zero again.
  int markers_ = 0;
};

TEST_F(SimThread, WaitsForTheSimulatorRetryingEverySecond) {
  hcy::setTimeScale(50.0);  // a retry costs 20 ms
  // The simulator has to be gone before the thread starts, or the first open could succeed and no
  // retry would be seen.
  simstandin::quit();
  start();
  // Three attempts show that the wait repeats and does not stop after a single retry.
  ASSERT_TRUE(gf_waitUntil([] { return simstandin::openAttempts() >= 3; }));
  EXPECT_TRUE(g_beforeSimConnect);
  EXPECT_FALSE(g_mainWindow.simConnected);
  simstandin::startSimulator();
  ASSERT_TRUE(gf_waitUntil([] { return !gf_windowText(&MainWindow::simText).empty(); }));
  handled();  // the name is shown before the wait's info is cleared: let the open's handling end
  EXPECT_FALSE(g_beforeSimConnect);
  EXPECT_EQ(simstandin::openConnections(), 1);
  EXPECT_EQ(gf_countLines("Waiting for MSFS 2020 ..."), 1);  // shown once, however long the wait
  EXPECT_EQ(gf_windowText(&MainWindow::simText), "MSFS 2020 (11.0.282174.999)");
  EXPECT_EQ(gf_infoText(), "");
}

TEST_F(SimThread, SetsUpTheConnectionInItsExactOrder) {
  // Turned on before the thread starts, because the open is the first call compared.
  simstandin::setCallLog(true);
  start();
  // Setting the group priority is the last call in the expected list, so once it is logged the
  // whole set-up is in the log.
  ASSERT_TRUE(gf_waitUntil([] {
    for (const auto& call : simstandin::calls()) {
      if (call.call == simstandin::Call::SetNotificationGroupPriority) {
        return true;
      }
    }
    return false;
  }));
  // Builds the log text of one AddToDataDefinition call. A missing unit, as for strings, is logged
  // as null. The closing 0.000000 and 4294967295 are SimConnect's default epsilon and its "unused"
  // datum id.
  auto datum = [](const char* definition, const char* name, const char* unit, int type) {
    return std::string("SimConnect_AddToDataDefinition(") + definition + ", \"" + name + "\", " +
           (unit == nullptr ? std::string("null") : "\"" + std::string(unit) + "\"") + ", " + std::to_string(type) +
           ", 0.000000, 4294967295)";
  };
  // Within one definition the order matters beyond the test: SimConnect packs the values in the
  // order in which they were added, so swapping two lines would shift fields in the data
  // exchanged.
  std::vector<std::string> expected = {
      "SimConnect_Open(\"HLCR\", 0)",
      "SimConnect_SubscribeToSystemEvent(201, \"Sim\")",
      "SimConnect_SubscribeToSystemEvent(202, \"ObjectAdded\")",
      "SimConnect_SubscribeToSystemEvent(203, \"ObjectRemoved\")",
      "SimConnect_SubscribeToSystemEvent(205, \"FlightLoaded\")",
      "SimConnect_SubscribeToSystemEvent(204, \"Frame\")",
      datum("407", "TITLE", nullptr, 11),
      datum("408", "ATC MODEL", nullptr, 6),
      datum("409", "SIM ON GROUND", "Bool", 2),
      datum("402", "Plane Latitude", "degree", 4),
      datum("402", "Plane Longitude", "degree", 4),
      datum("402", "Plane Pitch degrees", "radians", 4),
      datum("402", "Plane Bank degrees", "radians", 4),
      datum("402", "Plane Heading degrees true", "radians", 4),
      datum("402", "Plane Altitude", "feet", 4),
      datum("402", "Vertical Speed", "feet per second", 4),
      datum("402", "Airspeed True", "knots", 4),
      datum("403", "Plane Latitude", "degree", 4),
      datum("403", "Plane Longitude", "degree", 4),
      datum("403", "Plane Pitch degrees", "radians", 4),
      datum("403", "Plane Bank degrees", "radians", 4),
      datum("403", "Plane Heading degrees true", "radians", 4),
      datum("403", "Plane Altitude", "feet", 4),
      datum("403", "Plane Alt Above Ground", "feet", 4),
      datum("403", "Ground Velocity", "knots", 4),
      datum("403", "ZULU TIME", "Seconds", 2),
      datum("403", "ZULU DAY OF YEAR", "Number", 2),
      datum("403", "ZULU YEAR", "Number", 2),
      datum("403", "LIGHT STATES", "Mask", 2),
      datum("405", "Static CG to Ground", "feet", 4),
      datum("405", "Static Pitch", "radians", 4),
      datum("406", "Light On States", "Mask", 2),
      datum("404", "Plane Alt Above Ground", "feet", 4),
      datum("404", "Ground Altitude", "feet", 4),
      datum("404", "SIM ON GROUND", "Bool", 2),
      datum("404", "ATC ID", nullptr, 6),
  };
  const std::vector<std::pair<int, const char*>> events = {
      {219, "GEAR_SET"},          {220, "ENGINE_AUTO_START"},
      {221, "ENGINE_AUTO_SHUTDOWN"}, {222, "THROTTLE_SET"},
      {217, "FLAPS_SET"},         {218, "SPOILERS_SET"},
      {207, "NAV_LIGHTS_SET"},    {206, "BEACON_LIGHTS_SET"},
      {210, "LANDING_LIGHTS_SET"}, {208, "TAXI_LIGHTS_SET"},
      {209, "STROBES_SET"},       {212, "LOGO_LIGHTS_SET"},
      {211, "CABIN_LIGHTS_SET"},  {213, "ALL_LIGHTS_TOGGLE"},
      {214, "FREEZE_LATITUDE_LONGITUDE_SET"}, {215, "FREEZE_ALTITUDE_SET"},
      {216, "FREEZE_ATTITUDE_SET"}};
  for (const auto& [id, name] : events) {
    expected.push_back("SimConnect_MapClientEventToSimEvent(" + std::to_string(id) + ", \"" + name + "\")");
  }
  expected.push_back(datum("401", "SPOILERS HANDLE POSITION", "percent", 4));
  expected.push_back(datum("401", "GENERAL ENG THROTTLE LEVER POSITION:1", "percent", 4));
  expected.push_back(datum("401", "GENERAL ENG THROTTLE LEVER POSITION:2", "percent", 4));
  // These are 16 of the 17 events mapped above. Event 220 is not in the list, so adding it to the
  // group would make the comparison fail.
  for (const int id : {207, 206, 210, 208, 209, 212, 211, 213, 217, 218, 219, 221, 222, 214, 215, 216}) {
    expected.push_back("SimConnect_AddClientEventToNotificationGroup(301, " + std::to_string(id) + ", 1)");
  }
  expected.push_back("SimConnect_SetNotificationGroupPriority(301, 1)");

  std::vector<std::string> actual = calls();
  // The thread goes on calling after the set-up, so only the first part of the log is compared.
  // The size is checked first because resize() would pad a log that is too short with empty
  // strings.
  ASSERT_GE(actual.size(), expected.size());
  actual.resize(expected.size());
  EXPECT_EQ(actual, expected);
}

#ifndef _WIN32  // the timer periods are counted by the Win32 layer
TEST_F(SimThread, DispatchesAtOneMillisecondTimerResolutionWhileConnectedOnly) {
  ASSERT_EQ(win32_standin::openTimerPeriods(), 0);
  startConnected();
  EXPECT_EQ(win32_standin::openTimerPeriods(), 1);
  g_simConnectThread.request_stop();
  // The count may be read only after the join, since the thread gives its timer period back while
  // it ends.
  g_simConnectThread.join();
#ifndef _WIN32
  EXPECT_EQ(win32_standin::openTimerPeriods(), 0);
#endif
}
#endif

TEST_F(SimThread, UserOnGroundReplyComesOncePerSimulatedSecond) {
  startConnected();
  {
    std::lock_guard lock(g_simConnectMutex);
    ASSERT_EQ(SimConnect_RequestDataOnSimObject(g_simConnectHandle, 108, 409, SIMCONNECT_OBJECT_ID_USER,
                                                SIMCONNECT_PERIOD_SECOND, 0, 0, 0, 0),
              S_OK);
  }
  for (int second = 0; second < 3; ++second) {
    simstandin::advanceSeconds(1.0);
    handled();
    // The exchange reads the flag and clears it in one step, so each simulated second has to bring
    // a reply of its own.
    EXPECT_TRUE(g_userDataArrived.exchange(false)) << "second " << second;
  }
  handled();
  EXPECT_FALSE(g_userDataArrived);  // nothing without a simulated second
}

TEST_F(SimThread, FramesSendTheQueuedWorkAndNewAircraftAreIdentifiedAndFrozen) {
  startConnected();
  const DWORD a = createdObject("RYR1AB", 0x4CA001);
  const DWORD b = createdObject("RYR2CD", 0x4CA002);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  for (const DWORD id : {a, b}) {
    const auto object = simstandin::object(id);
    EXPECT_TRUE(object->released);
    EXPECT_TRUE(object->freezeLatitudeLongitude && object->freezeAltitude && object->freezeAttitude);
  }
  std::vector<SimEvent> created;
  for (const SimEvent& event : gf_takeSimEvents()) {
    if (event.type != GroundData) {  // the first one is on the ground when the second is looked for
      created.push_back(event);
    }
  }
  // One creation event per aircraft, in the order in which they were created.
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[0].type, LiveCreated);
  EXPECT_EQ(created[0].hexid, 0x4CA001);
  EXPECT_EQ(created[1].objectId, static_cast<std::int32_t>(b));

  // Turned on only now, so the calls that created the first two aircraft stay out of the
  // comparison.
  simstandin::setCallLog(true);
  // The work is queued as removal, creation, lights, position, but expected below as position,
  // lights, creation, removal. The order of sending is thus fixed by the sender and not by the
  // order of queueing.
  gf_queueRemove(b);
  gf_queueCreate(creation("RYR3EF", 0x4CA003));
  gf_queueLights(a, LightSet{1, 1, 0, 0, 0, 1, 1});
  {
    PositionUpdate update;
    // The fields follow definition 402: latitude, longitude, pitch, bank, heading 1.2 radians,
    // altitude 800 ft, vertical speed 5 ft/s, true airspeed 150 knots.
    update.position = {kUserLatitude + 0.01, kUserLongitude, 0.0, 0.0, 1.2, 800.0, 5.0, 150.0};
    update.objectId = a;
    g_positionBuffers.write->push_back(update);
    std::lock_guard lock(g_simConnectMutex);
    // The update is written to the write buffer without the lock; the swap that hands it to the
    // thread needs the lock.
    g_positionBuffers.swap();
  }
  frames(1);
  std::vector<std::string> kinds;
  for (const auto& call : simstandin::calls()) {
    if (call.call != simstandin::Call::CallDispatch) {
      kinds.push_back(simstandin::callName(call.call));
    }
  }
  std::vector<std::string> expected = {"SimConnect_SetDataOnSimObject"};
  // One event for each of the seven values in the LightSet, those that switch a light off
  // included. With the position before them and three calls after them, the frame makes 11 calls.
  expected.insert(expected.end(), 7, "SimConnect_TransmitClientEvent");
  expected.insert(expected.end(), {"SimConnect_AICreateNonATCAircraft", "SimConnect_GetLastSentPacketID",
                                   "SimConnect_AIRemoveObject"});
  EXPECT_EQ(kinds, expected);
  EXPECT_EQ(simstandin::object(a)->position.altitude, 800.0);
  // The LightSet 1, 1, 0, 0, 0, 1, 1 leaves exactly these four lights on.
  EXPECT_EQ(simstandin::object(a)->lights,
            simstandin::kLightNav | simstandin::kLightBeacon | simstandin::kLightLogo | simstandin::kLightCabin);
  // The removal and the creation have only been sent; the simulator gets two more frames to carry
  // them out.
  frames(2);
  EXPECT_TRUE(simstandin::object(b)->removed);
  EXPECT_TRUE(simstandin::objectByAtcId("RYR3EF").has_value());
}

TEST_F(SimThread, ThirdFailureAsksForARestartAndRemovalsStillGo) {
  startConnected();
  const DWORD a = createdObject("RYR1AB", 0x4CA001);
  ASSERT_NE(a, 0u);
  // All three creations are sent in the single frame below and each one fails, so the third
  // failure is reached at once.
  simstandin::failNext(simstandin::Call::AICreateNonATCAircraft, 3);
  for (const char* callsign : {"BAD1", "BAD2", "BAD3"}) {
    gf_queueCreate(creation(callsign, 0x4CA0F0));
  }
  frames(1);
  EXPECT_TRUE(g_simErrorFlag);
  EXPECT_EQ(gf_exitCalls(), (std::vector<ExitCall>{{RESTART, 10}}));
  EXPECT_EQ(gf_infoText(), "SimConnect request error 3, see Log.txt");

  // What the exit does next: the aircraft go out through the running link.
  gf_queueCreate(creation("RYR9ZZ", 0x4CA009));
  gf_queueRemove(a);
  frames(3);
  EXPECT_TRUE(simstandin::object(a)->removed);
  // After the third failure new creations are held back while removals still go out, so this
  // aircraft never appears although its request was queued before the removal.
  EXPECT_FALSE(simstandin::objectByAtcId("RYR9ZZ").has_value());
}

TEST_F(SimThread, StopClosesTheConnectionAndLeavesNothingOfOursInTheSimulator) {
  startConnected();
  const DWORD a = createdObject("RYR1AB", 0x4CA001);
  ASSERT_NE(a, 0u);
  gf_queueCreate(creation("RYR2CD", 0x4CA002));
  // Stopping at this point is the hard case: the creation is on its way, but the thread has not
  // yet been told of the object and must still see that it goes.
  frames(1);  // sent, not yet announced
  g_simConnectThread.request_stop();
  g_simConnectThread.join();

  EXPECT_EQ(simstandin::openConnections(), 0);
  EXPECT_EQ(g_simConnectHandle, nullptr);
  EXPECT_FALSE(g_mainWindow.simConnected);
  // The thread has ended, so these frames only give the simulator time to carry out what was sent
  // before the close.
  simstandin::step(3);
  for (const auto& object : simstandin::objects()) {
    // The user's own aircraft is not ours to remove, so only AI objects are checked.
    if (object.kind == simstandin::ObjectKind::Ai) {
      EXPECT_TRUE(object.removed) << object.atcId;
    }
  }
#ifndef _WIN32
  EXPECT_EQ(win32_standin::openTimerPeriods(), 0);
#endif
  EXPECT_TRUE(g_userAtStandRequested);  // the user's stand is recorded on the main loop
  EXPECT_TRUE(gf_exitCalls().empty());
}

TEST_F(SimThread, WrongSimulatorEndsTheLinkButNotTheProgram) {
  simstandin::setApplication("SunRise");
  start();
  ASSERT_TRUE(gf_waitUntil([] { return g_userAtStandRequested.load(); }));  // set as the thread ends
  // Joined without a stop request: the thread has to end by itself here, or the join would block.
  g_simConnectThread.join();
  EXPECT_EQ(gf_errorText(), "71: MSFS 2024 is running ..., switch Sim or toggle the Install path checkbox of HLCR");
  EXPECT_TRUE(gf_exitCalls().empty());
#ifndef _WIN32
  EXPECT_EQ(win32_standin::openTimerPeriods(), 0);
#endif
  // The connection stays open while the program runs on; the restart's
  // reset closes it.
  EXPECT_EQ(simstandin::openConnections(), 1);
  gf_resetSimLink();
  EXPECT_EQ(simstandin::openConnections(), 0);
}

TEST_F(SimThread, QuitLeavesTheThreadDispatching) {
  startConnected();
  // Waiting for true first matters: without it, the wait for false below could pass before the
  // flight was ever seen running.
  ASSERT_TRUE(gf_waitUntil([] { return g_simRunning.load(); }));  // the flight runs
  simstandin::quit();
  ASSERT_TRUE(gf_waitUntil([] { return !g_simRunning.load(); }));
  EXPECT_TRUE(g_simConnectThread.joinable());
  EXPECT_TRUE(gf_exitCalls().empty());
  g_simConnectThread.request_stop();
  g_simConnectThread.join();
#ifndef _WIN32
  EXPECT_EQ(win32_standin::openTimerPeriods(), 0);
#endif
}

// Calls gf_simClose() directly, with no SimConnect thread. The role held as a member makes the
// test's own thread count as that thread for as long as the fixture lives.
class SimClose : public LinkTest {
 protected:
  const hcy::ThreadRoleScope role_{hcy::ThreadRole::kSimConnect};
};

TEST_F(SimClose, FailureClosesTheConnectionAndEndsTheProgram) {
  HANDLE handle = nullptr;
  ASSERT_EQ(SimConnect_Open(&handle, "HLCR", nullptr, 0, nullptr, 0), S_OK);
  g_simConnectHandle = handle;
  g_mainWindow.simConnected = true;
  // Turned on after the open, so the list below starts with the first call of the close itself.
  simstandin::setCallLog(true);
  gf_simClose();
  EXPECT_EQ(simstandin::openConnections(), 0);
  EXPECT_EQ(g_simConnectHandle, nullptr);
  EXPECT_FALSE(g_mainWindow.simConnected);
  std::vector<std::string> names;
  for (const auto& call : simstandin::calls()) {
    names.push_back(std::string(simstandin::callName(call.call)) + " " + call.arguments);
  }
  // Definitions are cleared and events unsubscribed before the close, because those calls need a
  // connection that is still open. The last entry ends in a space because the close has no
  // arguments to log.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "SimConnect_ClearDataDefinition 407", "SimConnect_ClearDataDefinition 408",
                       "SimConnect_ClearDataDefinition 409", "SimConnect_ClearDataDefinition 402",
                       "SimConnect_ClearDataDefinition 403", "SimConnect_ClearDataDefinition 401",
                       "SimConnect_ClearDataDefinition 404", "SimConnect_ClearDataDefinition 405",
                       "SimConnect_ClearDataDefinition 406", "SimConnect_UnsubscribeFromSystemEvent 201",
                       "SimConnect_UnsubscribeFromSystemEvent 202", "SimConnect_UnsubscribeFromSystemEvent 203",
                       "SimConnect_UnsubscribeFromSystemEvent 204", "SimConnect_UnsubscribeFromSystemEvent 205",
                       "SimConnect_Close "}));
  EXPECT_EQ(gf_exitCalls(), (std::vector<ExitCall>{{SIM_WAS_CLOSED, 0}}));
  const auto lines = gf_logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with(" Flight Simulator no longer connected, HLCR will stop ...")) << lines[0];
}

TEST_F(SimClose, DuringAnExitOnlyCloses) {
  HANDLE handle = nullptr;
  ASSERT_EQ(SimConnect_Open(&handle, "HLCR", nullptr, 0, nullptr, 0), S_OK);
  g_simConnectHandle = handle;
  // With an exit already under way, the close must not ask for another one or log that the
  // connection was lost; the checks below cover both.
  g_exitInProgress = true;
  simstandin::failNext(simstandin::Call::Close);
  gf_simClose();
  EXPECT_TRUE(gf_exitCalls().empty());
  EXPECT_EQ(gf_logLines(), (std::vector<std::string>{"===> SimConnect close failed!"}));
  // The flag is a global, so it is put back for the tests that follow.
  g_exitInProgress = false;
  // The close inside gf_simClose() was made to fail, so the test closes the connection through its
  // own copy of the handle.
  SimConnect_Close(handle);
}

}  // namespace
