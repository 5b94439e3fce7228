// The requests and the four queues against the simulated simulator, with the
// test itself playing the SimConnect thread: it opens the connection, runs
// the set-up and calls the dispatch, so every frame is under its control.
#include "link_fixture.h"

#include <condition_variable>
#include <map>
#include <thread>

#include "core/thread_role.h"

using namespace linktest;

namespace {

// Objects are placed close to this point, so that the request around the user finds them.
constexpr double kUserLatitude = 51.4713;  // the simulated user stands at Heathrow
constexpr double kUserLongitude = -0.4880;

CreateRequest lf_creation(const char* callsign, std::int32_t hexid, std::string_view title = "Airbus A320 KLM") {
  CreateRequest request;
  // Latitude, longitude, altitude, pitch, bank, heading, on ground, airspeed: 0.001 degrees, about
  // 110 m, north of the user, on the ground and facing east. createCall() spells out the same
  // numbers, so the two must change together.
  request.initPosition = {kUserLatitude + 0.001, kUserLongitude, 0.0, 0.0, 0.0, 90.0, 1, 0};
  request.callsign = callsign;
  request.title = title;
  request.hexid = hexid;
  return request;
}

// Gives the tests a connected link and the steps to drive it: queue something, run frames, then
// read the calls and events that came of it.
class Queues : public OpenLinkTest {
 protected:
  void SetUp() override {
    // LinkTest's SetUp is called here, not that of the direct base, because this one opens the
    // connection and runs the set-up itself.
    LinkTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(openSim());
    {
      // The set-up runs in the role of the SimConnect thread; the block ends that role before the
      // pump.
      const hcy::ThreadRoleScope link(hcy::ThreadRole::kSimConnect);
      gf_simSetup();
    }
    // Takes in the replies to the set-up, so that they do not turn up in the first frame of a
    // test.
    pump();
    // A log of the test alone, without the connection's own lines.
    gf_closeLog();
    gf_openLog();
  }

  static void frame(unsigned count = 1) {
    for (unsigned i = 0; i < count; ++i) {
      // One step and one pump at a time, so that the messages of a frame are handled before the
      // next one starts.
      simstandin::step(1);
      pump();
    }
  }

  // What the engine does for the objects around the user.
  static void requestAroundUser() {
    // The lock is let go on return. That matters, as a flush that finds it taken sends nothing in
    // that frame.
    std::lock_guard lock(g_simConnectMutex);
    // Asks for the aircraft within 20000 m of the user.
    SimConnect_RequestDataOnSimObjectType(g_simConnectHandle, 101, 404, 20000, SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT);
  }

  // A live aircraft of ours, created, identified and frozen.
  static DWORD createdObject(const char* callsign, std::int32_t hexid) {
    // The order counts: the creation is sent and announced, the request brings the data that
    // identifies the object, and only then are the freeze events queued, which need one more frame
    // to go out.
    gf_queueCreate(lf_creation(callsign, hexid));
    frame(3);  // sent, then announced two frames later
    requestAroundUser();
    pump();
    frame();  // the freeze events go out
    const auto object = simstandin::objectByAtcId(callsign);
    // A function that returns a value cannot use ASSERT_, so a missing object gives a failure here
    // and id 0 to the caller.
    EXPECT_TRUE(object.has_value());
    return object ? object->objectId : 0;
  }

  static void queuePosition(std::uint32_t objectId, double latitude) {
    PositionUpdate update;
    // Eight values, sent as the 64 bytes seen at the end of the SetDataOnSimObject calls below.
    update.position = {latitude, kUserLongitude, 0.0, 0.0, 1.0, 500.0, 0.0, 140.0};
    update.objectId = objectId;
    // The write buffer is filled without the lock, which is needed for the swap alone. After the
    // swap `write` is the other buffer, emptied so that no old update goes out again.
    g_positionBuffers.write->push_back(update);
    std::lock_guard lock(g_simConnectMutex);
    g_positionBuffers.swap();
    g_positionBuffers.write->clear();
  }

  static void queueEvent(std::uint32_t objectId, std::uint32_t eventId, std::uint32_t value) {
    std::lock_guard lock(g_simConnectMutex);
    // Object first, then event, then value: three numbers of one type, so a swap would go
    // unnoticed.
    g_clientEventQueue.push_back({objectId, eventId, value});
  }

  // The calls of the flushes since the log was turned on, as "Name(arguments)".
  static std::vector<std::string> flushCalls() {
    std::vector<std::string> calls;
    for (const auto& call : simstandin::calls()) {
      // The dispatch and the request around the user come from the test's own helpers and would
      // only blur the list.
      if (call.call != simstandin::Call::CallDispatch && call.call != simstandin::Call::RequestDataOnSimObjectType) {
        calls.push_back(std::string(simstandin::callName(call.call)) + "(" + call.arguments + ")" +
                        (FAILED(call.result) ? " failed" : ""));
      }
    }
    return calls;
  }

  // Each creation has a request id of its own, counted from the link's reset.
  static std::string createCall(const char* callsign, DWORD nthCreation) {
    // nthCreation counts from 0 over the whole test, so a third creation after two createdObject()
    // calls is 2.
    return std::string("SimConnect_AICreateNonATCAircraft(\"Airbus A320 KLM\", \"") + callsign +
           "\", 51.472300, -0.488000, 0.000000, 0.000000, 0.000000, 90.000000, 1, 0, " +
           std::to_string(kReqCreateFirst + nthCreation) + ")";
  }
};

TEST_F(Queues, NewAircraftIsCreatedIdentifiedReleasedAndFrozen) {
  const DWORD id = createdObject("KLM1234", 0x484C12);
  ASSERT_NE(id, 0u);
  const auto object = simstandin::object(id);
  EXPECT_EQ(object->title, "Airbus A320 KLM");
  EXPECT_TRUE(object->released);
  EXPECT_TRUE(object->freezeLatitudeLongitude && object->freezeAltitude && object->freezeAttitude);
  const auto events = gf_takeSimEvents();
  // A single event for the whole creation: the steps in between are not reported to the engine.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, LiveCreated);
  EXPECT_EQ(events[0].hexid, 0x484C12);
  EXPECT_EQ(events[0].objectId, static_cast<std::int32_t>(id));
  // Once identified, a creation must leave the pending list, or a later reply could be matched to
  // it again.
  EXPECT_TRUE(g_pendingCreates.empty());
  EXPECT_TRUE(g_clientEventQueue.empty());
}

// The simulator may name an AI object after its livery's registration
// instead of the tail number asked for; its reply to the creation's own
// request id still tells which creation it was.
TEST_F(Queues, ObjectsAreIdentifiedAlsoWhenTheSimulatorGivesThemOtherAtcIds) {
  // Both A320s get the same ATC id and the Boeing falls under the catch-all, so an ATC id can tell
  // none of the three creations apart.
  simstandin::setAiAtcId("Airbus A320 KLM", "PH-EXA");
  simstandin::setAiAtcId("*", "ASXGS");
  gf_queueCreate(lf_creation("KLM1", 0x484C01));
  gf_queueCreate(lf_creation("KLM2", 0x484C02));
  gf_queueCreate(lf_creation("KLM3", 0x484C03, "Boeing 737-800 KLM"));
  frame(3);
  requestAroundUser();
  pump();
  std::map<std::int32_t, std::string> identified;  // hex id → the object's ATC id
  for (const SimEvent& event : gf_takeSimEvents()) {
    ASSERT_EQ(event.type, LiveCreated);
    const auto object = simstandin::object(static_cast<DWORD>(event.objectId));
    ASSERT_TRUE(object);
    identified[event.hexid] = object->atcId;
  }
  // KLM1 and KLM2 share PH-EXA and still have to come back under their own hex ids.
  EXPECT_EQ(identified, (std::map<std::int32_t, std::string>{
                            {0x484C01, "PH-EXA"}, {0x484C02, "PH-EXA"}, {0x484C03, "ASXGS"}}));
  EXPECT_TRUE(g_pendingCreates.empty());
  const std::string log = hcy::test::readFile("Log.txt");
  // Objects with other names must not be taken for strangers in the log.
  EXPECT_EQ(log.find("just created, but not by"), std::string::npos);
  EXPECT_NE(log.find("is our \"KLM3\", the simulator calls it \"ASXGS\""), std::string::npos);
}

TEST_F(Queues, FrameSendsPositionsEventsCreationsRemovalsInThatOrder) {
  const DWORD a = createdObject("KLM1", 0x484C01);
  const DWORD b = createdObject("KLM2", 0x484C02);
  simstandin::setCallLog(true);
  // Queued in the reverse of the order expected below, so that the order seen can only come from
  // the flush.
  gf_queueRemove(b);
  gf_queueCreate(lf_creation("KLM3", 0x484C03));
  gf_queueNavLights(a, 1);
  queuePosition(a, 51.48);
  EXPECT_TRUE(flushCalls().empty());  // nothing before the frame

  frame();
  // The packet id is asked for right after the creation, before another call can take its place as
  // the last one sent.
  EXPECT_EQ(flushCalls(), (std::vector<std::string>{
                              "SimConnect_SetDataOnSimObject(402, " + std::to_string(a) + ", 0, 0, 64)",
                              "SimConnect_TransmitClientEvent(" + std::to_string(a) + ", 207, 1, 301, 0)",
                              createCall("KLM3", 2),
                              "SimConnect_GetLastSentPacketID()",
                              "SimConnect_AIRemoveObject(" + std::to_string(b) + ", 105)",
                          }));
  EXPECT_EQ(simstandin::object(a)->position.latitude, 51.48);
  EXPECT_TRUE(simstandin::object(a)->lights & simstandin::kLightNav);
  // KLM3 has been sent but not yet identified. Its packet id is kept, as a refusal by the
  // simulator is traced back through it.
  ASSERT_EQ(g_pendingCreates.size(), 1u);
  EXPECT_EQ(g_pendingCreates[0].callsign, "KLM3");
  EXPECT_NE(g_pendingCreates[0].packetId, 0u);
  // The removal takes effect in the simulator a little after the call, so the object is looked at
  // two frames later.
  frame(2);
  EXPECT_TRUE(simstandin::object(b)->removed);
}

TEST_F(Queues, BusyLockKeepsEverythingForTheFirstFrameThatGetsIt) {
  const DWORD a = createdObject("KLM1", 0x484C01);
  const DWORD b = createdObject("KLM2", 0x484C02);
  gf_queueRemove(b);
  gf_queueCreate(lf_creation("KLM3", 0x484C03));
  queueEvent(a, 212, 1);
  queuePosition(a, 51.48);
  simstandin::setCallLog(true);

  std::mutex m;
  std::condition_variable cv;
  bool locked = false;
  bool release = false;
  // The lock must be held by another thread: held by the test's own, it would not stand for an
  // engine that is busy with it.
  std::thread holder([&] {
    std::lock_guard busy(g_simConnectMutex);
    std::unique_lock lock(m);
    locked = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
  });
  {
    std::unique_lock lock(m);
    // Waits until the holder really has the lock, otherwise the frames could run before it.
    cv.wait(lock, [&] { return locked; });
  }
  // These frames must come back without waiting. The lock is released only further down, so a
  // flush that waited for it would hang the test here.
  frame(3);
  EXPECT_TRUE(flushCalls().empty());
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  // After the join the lock is certainly free for the next frame.
  holder.join();

  frame();
  // Nothing was lost or sent twice in the three busy frames, and the usual order still holds.
  EXPECT_EQ(flushCalls(), (std::vector<std::string>{
                              "SimConnect_SetDataOnSimObject(402, " + std::to_string(a) + ", 0, 0, 64)",
                              "SimConnect_TransmitClientEvent(" + std::to_string(a) + ", 212, 1, 301, 0)",
                              createCall("KLM3", 2),
                              "SimConnect_GetLastSentPacketID()",
                              "SimConnect_AIRemoveObject(" + std::to_string(b) + ", 105)",
                          }));
}

TEST_F(Queues, FlapsEventIsFramedByReleasesAndAFailedEventIsShown) {
  const DWORD a = createdObject("KLM1", 0x484C01);
  const std::string id = std::to_string(a);
  simstandin::setCallLog(true);
  queueEvent(a, kEvFlaps, 8192);
  queueEvent(a, kEvGear, 0);
  frame();
  // Only the next call of this kind fails; the releases around it still succeed.
  simstandin::failNext(simstandin::Call::TransmitClientEvent);
  queueEvent(a, kEvFlaps, 16383);
  frame();
  // The release comes before and after a flaps event and not around the gear event. A flaps event
  // that fails gets no closing release.
  EXPECT_EQ(flushCalls(), (std::vector<std::string>{
                              "SimConnect_AIReleaseControl(" + id + ", 103)",
                              "SimConnect_TransmitClientEvent(" + id + ", 217, 8192, 301, 0)",
                              "SimConnect_AIReleaseControl(" + id + ", 103)",
                              "SimConnect_TransmitClientEvent(" + id + ", 219, 0, 301, 0)",
                              "SimConnect_AIReleaseControl(" + id + ", 103)",
                              "SimConnect_TransmitClientEvent(" + id + ", 217, 16383, 301, 0) failed",
                          }));
  // The failed event never reached the object, so the flaps keep their earlier value.
  EXPECT_EQ(simstandin::object(a)->flaps, 8192u);
  EXPECT_EQ(gf_infoText(), "SimConnect TransmitClientEvent: 217 fails");
}

TEST_F(Queues, NothingGoesToTheUserAircraftOrIdsBelowIt) {
  // The ids tried below, 0, 1 and 2, all lie at or under this one.
  ASSERT_EQ(g_userObjectId, 2u);
  simstandin::setCallLog(true);
  queuePosition(0, 51.48);
  queueEvent(0, kEvFreezeLatLon, 1);  // id 0 is the user's own aircraft
  queueEvent(2, kEvGear, 0);
  gf_queueRemove(2);
  gf_queueRemove(1);
  frame();
  EXPECT_TRUE(flushCalls().empty());
  // The two removals each leave a line; the position and the events are dropped without one.
  const auto lines = gf_logLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with("!Simconnect call to remove AI ac with objectId 2")) << lines[0];
  EXPECT_TRUE(lines[1].ends_with("!Simconnect call to remove AI ac with objectId 1")) << lines[1];
  EXPECT_FALSE(simstandin::objects().at(0).freezeLatitudeLongitude);  // the user aircraft untouched
}

TEST_F(Queues, CreationWithoutAPacketIdIsStillIdentified) {
  simstandin::failNext(simstandin::Call::GetLastSentPacketID);
  gf_queueCreate(lf_creation("KLM9", 0x484C09));
  frame();
  ASSERT_EQ(g_pendingCreates.size(), 1u);
  // 0 means that no packet id is known. A refusal could not be traced back then, but the
  // identification does not need it.
  EXPECT_EQ(g_pendingCreates[0].packetId, 0u);
  EXPECT_EQ(gf_countLines("===> GetLastSentPacketID"), 1);
  frame(2);
  requestAroundUser();
  pump();
  const auto events = gf_takeSimEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].hexid, 0x484C09);
}

TEST_F(Queues, RefusedCreationIsReportedByItsPacket) {
  // The simulator now knows one title, so the second creation is accepted as a call and refused
  // afterwards.
  simstandin::setInstalledTitles({"Airbus A320 KLM"});
  gf_queueCreate(lf_creation("KLM5", 0x484C05));
  gf_queueCreate(lf_creation("KLM6", 0x484C06, "Not installed"));
  frame(3);
  const auto events = gf_takeSimEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, CreateFailed);
  EXPECT_EQ(events[0].hexid, 0x484C06);
  // No request around the user was made, so nothing has identified KLM5 yet.
  ASSERT_EQ(g_pendingCreates.size(), 1u);  // KLM5 waits for its identification
  EXPECT_EQ(g_pendingCreates[0].callsign, "KLM5");
}

TEST_F(Queues, ThirdFailureRestartsAndTheFramesThenSendOnlyRemovals) {
  const DWORD a = createdObject("KLM1", 0x484C01);
  // Two failures are still borne: they are counted and logged, but neither the error flag nor a
  // restart follows.
  simstandin::failNext(simstandin::Call::AICreateNonATCAircraft, 2);
  gf_queueCreate(lf_creation("BAD1", 0x484CB1));
  gf_queueCreate(lf_creation("BAD2", 0x484CB2));
  frame();
  EXPECT_EQ(g_simFailureCount, 2);
  EXPECT_FALSE(g_simErrorFlag);
  EXPECT_TRUE(gf_exitCalls().empty());
  // The hex id is logged in decimal: 0x484CB1 is 4738225.
  EXPECT_EQ(gf_countLines("! Simcon call to create ac in sim failed, hexid:4738225, liv: \"Airbus A320 KLM\", "
                          "callsign: BAD1"),
            1);

  // The third failure is of another kind than the first two, which shows that there is one count
  // for all calls.
  simstandin::failNext(simstandin::Call::RequestDataOnSimObject);
  gf_requestUserPosition();
  EXPECT_EQ(gf_countLines("===> SimConnect request user ac position fails"), 1);
  EXPECT_TRUE(g_simErrorFlag);
  EXPECT_EQ(gf_infoText(), "SimConnect request error 3, see Log.txt");
  EXPECT_EQ(gf_exitCalls(), (std::vector<ExitCall>{{RESTART, 10}}));

  // The restart takes our aircraft out: removals still go, nothing else.
  simstandin::setCallLog(true);
  // One entry in each queue, so that all four paths are tried with the error flag set.
  queuePosition(a, 51.49);
  queueEvent(a, kEvGear, 0);
  gf_queueCreate(lf_creation("KLM7", 0x484C07));
  gf_queueRemove(a);
  frame();
  EXPECT_EQ(flushCalls(), (std::vector<std::string>{"SimConnect_AIRemoveObject(" + std::to_string(a) + ", 105)"}));
  // What is not sent is thrown away, not kept, so the queues cannot grow while the restart is
  // under way.
  EXPECT_TRUE(g_clientEventQueue.empty() && g_simCreateQueue.empty() && g_simRemoveQueue.empty());
  EXPECT_TRUE(g_positionBuffers.send->empty());
  frame(2);
  EXPECT_TRUE(simstandin::object(a)->removed);

  // No more user-block requests; the last block is still returned.
  gf_requestUserPosition();
  // Still the one call from the removal above: the request was not made.
  EXPECT_EQ(flushCalls().size(), 1u);

  // A fourth failure shows its number and changes nothing else.
  simstandin::failNext(simstandin::Call::AIRemoveObject);
  gf_queueRemove(a);
  frame();
  EXPECT_EQ(gf_infoText(), "SimConnect request error 4, see Log.txt");
  for (const ExitCall& call : gf_exitCalls()) {
    EXPECT_EQ(call, (ExitCall{RESTART, 10}));
  }
}

TEST_F(Queues, UserRequestsAreCountedOneByOne) {
  simstandin::failNext(simstandin::Call::RequestDataOnSimObject, 2);
  // Both requests are tried even though the first one fails, and each failure adds one to the
  // count.
  gf_requestUserTitleModel();
  EXPECT_EQ(gf_logLines(), (std::vector<std::string>{"===> SimConnect request user ac title fails",
                                                     "===> SimConnect reques user ac model fails"}));
  EXPECT_EQ(g_simFailureCount, 2);

  simstandin::setCallLog(true);
  gf_requestUserTitleModel();
  // Returns the block held at the moment and asks for a new one, whose reply comes with the next
  // pump. The caller is therefore one request behind.
  const UserSimData before = gf_requestUserPosition();
  EXPECT_EQ(before.latitude, 0.0);  // the block of the last reply, not this request's
  pump();
  EXPECT_EQ(flushCalls(), (std::vector<std::string>{
                              "SimConnect_RequestDataOnSimObject(106, 407, 0, 1, 0, 0, 0, 0)",
                              "SimConnect_RequestDataOnSimObject(107, 408, 0, 1, 0, 0, 0, 0)",
                              "SimConnect_RequestDataOnSimObject(109, 403, 0, 1, 0, 0, 0, 0)",
                          }));
  EXPECT_NEAR(gf_requestUserPosition().latitude, kUserLatitude, 1e-9);
  // After the replies the real id of the user's aircraft is known, here 1.
  EXPECT_EQ(g_userObjectId, 1u);  // the simulated user's id
}

TEST_F(Queues, LightSetGoesOutAsSevenEventsInItsOrder) {
  // The values 1 to 7 follow the order of the fields, so an event paired with the wrong light
  // shows up in the list below. No frame is run: the queue itself is examined.
  gf_queueLights(300, LightSet{1, 2, 3, 4, 5, 6, 7});
  std::vector<std::pair<std::uint32_t, std::uint32_t>> events;
  for (const ClientEventRequest& event : g_clientEventQueue) {
    EXPECT_EQ(event.objectId, 300u);
    events.emplace_back(event.eventId, event.value);
  }
  EXPECT_EQ(events, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                        {207, 1}, {206, 2}, {210, 3}, {208, 4}, {209, 5}, {212, 6}, {211, 7}}));
  // The cabin lights alone use the same event, 211, that closes the full set.
  gf_queueCabinLights(300, 0);
  EXPECT_EQ(g_clientEventQueue.back().eventId, 211u);
}

TEST_F(Queues, PreparedQueuesHaveRoomAndTheResetEmptiesThem) {
  // Set beforehand, so that the check below shows the preparation clearing it.
  g_simErrorFlag = true;
  gf_prepareSimQueues();
  EXPECT_FALSE(g_simErrorFlag);
  // Room is reserved ahead, so the first 256 entries need no new memory while the lock is held.
  EXPECT_GE(g_simCreateQueue.capacity(), 256u);
  EXPECT_GE(g_positionBuffers.first.capacity(), 256u);
  EXPECT_GE(g_addedObjectIds.capacity(), 256u);

  queuePosition(300, 51.0);
  gf_queueRemove(300);
  // Put in by hand, so that the reset finds something in the pending list without a frame being
  // run.
  g_pendingCreates.push_back({1, 2, "X"});
  g_simFailureCount = 2;
  gf_resetSimQueues();
  EXPECT_TRUE(g_simRemoveQueue.empty() && g_pendingCreates.empty());
  EXPECT_EQ(g_simFailureCount, 0);
  // The reset points `write` at the first buffer again, whichever one it was on after the swap.
  EXPECT_EQ(g_positionBuffers.write, &g_positionBuffers.first);
  EXPECT_TRUE(g_positionBuffers.second.empty());
  EXPECT_GE(g_simCreateQueue.capacity(), 256u);  // room kept
}

}  // namespace
