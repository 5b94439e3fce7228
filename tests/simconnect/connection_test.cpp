// Connection life: open, the simulator's identity, the "Sim" state, frames in
// both clocks, QUIT and injected failures.
#include "sim_client.h"

#include "core/clock.h"

#include <chrono>

using namespace simtest;
using namespace std::chrono_literals;

namespace {

class Connection : public SimTest {};

TEST_F(Connection, OpenFailsWhileTheSimulatorIsDownAndCarriesItsIdentityAfter) {
  simstandin::quit();
  HANDLE handle = nullptr;
  EXPECT_EQ(SimConnect_Open(&handle, "HLCR", nullptr, 0, nullptr, 0), E_FAIL);
  EXPECT_EQ(SimConnect_Open(&handle, "HLCR", nullptr, 0, nullptr, 0), E_FAIL);
  EXPECT_EQ(simstandin::openAttempts(), 2);

  simstandin::setApplication("SunRise", 12, 1, 3456, 7);
  simstandin::startSimulator();
  Client client;
  const auto messages = client.dispatch();
  ASSERT_FALSE(messages.empty());
  ASSERT_EQ(messages[0].id(), SIMCONNECT_RECV_ID_OPEN);
  const auto& open = messages[0].as<SIMCONNECT_RECV_OPEN>();
  EXPECT_EQ(messages[0].size, sizeof(SIMCONNECT_RECV_OPEN));
  EXPECT_STREQ(open.szApplicationName, "SunRise");
  EXPECT_EQ(open.dwApplicationVersionMajor, 12u);
  EXPECT_EQ(open.dwApplicationVersionMinor, 1u);
  EXPECT_EQ(open.dwApplicationBuildMajor, 3456u);
  EXPECT_EQ(open.dwApplicationBuildMinor, 7u);
  EXPECT_EQ(simstandin::openAttempts(), 3);
}

TEST_F(Connection, DefaultSimulatorIsMsfs2020AndSeveralConnectionsCoexist) {
  Client first;
  Client second;  // a restart drops a handle without closing it
  EXPECT_NE(first.handle(), second.handle());
  EXPECT_EQ(simstandin::openConnections(), 2);
  EXPECT_STREQ(first.dispatch().at(0).as<SIMCONNECT_RECV_OPEN>().szApplicationName, "KittyHawk");
  EXPECT_STREQ(second.dispatch().at(0).as<SIMCONNECT_RECV_OPEN>().szApplicationName, "KittyHawk");
}

TEST_F(Connection, SimSubscriptionAnswersTheStateAtOnceAndEveryChange) {
  simstandin::setFlightRunning(false);
  Client client;
  client.drain();
  client.subscribe(201, "sim");  // names are case-insensitive
  simstandin::setFlightRunning(true);
  simstandin::setFlightRunning(true);  // no change, no event
  simstandin::setFlightRunning(false);
  const auto events = gf_only(client.drain(), SIMCONNECT_RECV_ID_EVENT);
  ASSERT_EQ(events.size(), 3u);
  for (const auto& event : events) {
    EXPECT_EQ(event.as<SIMCONNECT_RECV_EVENT>().uEventID, 201u);
  }
  EXPECT_EQ(events[0].as<SIMCONNECT_RECV_EVENT>().dwData, 0u);
  EXPECT_EQ(events[1].as<SIMCONNECT_RECV_EVENT>().dwData, 1u);
  EXPECT_EQ(events[2].as<SIMCONNECT_RECV_EVENT>().dwData, 0u);
}

TEST_F(Connection, FlightLoadedArrivesAsAFileNameEvent) {
  Client client;
  client.subscribe(205, "FlightLoaded");
  client.drain();
  simstandin::loadFlight("C:\\Flights\\EGLL.FLT");
  simstandin::loadFlight("again.FLT", true);
  const auto messages = client.drain();
  ASSERT_EQ(messages.size(), 3u);
  ASSERT_EQ(messages[0].id(), SIMCONNECT_RECV_ID_EVENT_FILENAME);
  EXPECT_EQ(messages[0].as<SIMCONNECT_RECV_EVENT_FILENAME>().uEventID, 205u);
  EXPECT_STREQ(messages[0].as<SIMCONNECT_RECV_EVENT_FILENAME>().szFileName, "C:\\Flights\\EGLL.FLT");
  EXPECT_EQ(messages[1].id(), SIMCONNECT_RECV_ID_EVENT_FILENAME);
  ASSERT_EQ(messages[2].id(), SIMCONNECT_RECV_ID_EVENT);
  EXPECT_EQ(messages[2].as<SIMCONNECT_RECV_EVENT>().uEventID, 205u);
}

TEST_F(Connection, SteppedFramesComeAtTheSetRateOnlyWhileAFlightRuns) {
  simstandin::setFrameRate(30);
  Client client;
  client.subscribe(204, "Frame");
  client.drain();
  simstandin::advanceSeconds(2.0);
  const auto frames = gf_only(client.drain(), SIMCONNECT_RECV_ID_EVENT_FRAME);
  ASSERT_EQ(frames.size(), 60u);
  EXPECT_EQ(frames[0].as<SIMCONNECT_RECV_EVENT_FRAME>().uEventID, 204u);
  EXPECT_FLOAT_EQ(frames[0].as<SIMCONNECT_RECV_EVENT_FRAME>().fFrameRate, 30.0f);
  EXPECT_EQ(simstandin::frameNumber(), 60u);
  EXPECT_NEAR(simstandin::simulatorSeconds(), 2.0, 1e-6);

  simstandin::setFlightRunning(false);
  simstandin::step(10);
  EXPECT_TRUE(gf_only(client.drain(), SIMCONNECT_RECV_ID_EVENT_FRAME).empty());
}

TEST_F(Connection, RealTimeFramesComeFromTheFrameThread) {
  simstandin::setFrameRate(200);
  simstandin::useRealTimeClock();
  Client client;
  client.subscribe(204, "Frame");
  std::size_t frames = 0;
  const auto giveUp = hcy::steadyNow() + 20s;  // a hang guard, not a speed goal
  while (frames < 20 && hcy::steadyNow() < giveUp) {
    for (const auto& message : client.dispatch()) {
      if (message.id() == SIMCONNECT_RECV_ID_EVENT_FRAME) {
        EXPECT_FLOAT_EQ(message.as<SIMCONNECT_RECV_EVENT_FRAME>().fFrameRate, 200.0f);
        ++frames;
      }
    }
    hcy::sleepFor(1ms);
  }
  simstandin::useSteppedClock();
  EXPECT_GE(frames, 20u);
  // Stepped again: nothing moves between calls.
  const auto frame = simstandin::frameNumber();
  hcy::sleepFor(50ms);
  EXPECT_EQ(simstandin::frameNumber(), frame);
}

TEST_F(Connection, QuitComesAfterWaitingMessagesAndLaterCallsFail) {
  Client client;
  client.subscribe(201, "Sim");
  simstandin::quit();
  EXPECT_EQ(SimConnect_RequestDataOnSimObjectType(client.handle(), 101, 404, 1000, SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT),
            E_FAIL);
  const auto messages = client.drain();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].id(), SIMCONNECT_RECV_ID_OPEN);
  EXPECT_EQ(messages[1].id(), SIMCONNECT_RECV_ID_EVENT);
  EXPECT_EQ(messages[2].id(), SIMCONNECT_RECV_ID_QUIT);
  std::vector<Received> none;
  EXPECT_EQ(SimConnect_CallDispatch(client.handle(), gf_collect, &none), E_FAIL);
  HANDLE handle = nullptr;
  EXPECT_EQ(SimConnect_Open(&handle, "HLCR", nullptr, 0, nullptr, 0), E_FAIL);
  EXPECT_FALSE(simstandin::flightRunning());
}

TEST_F(Connection, InjectedFailuresReturnEFailAndDoNothing) {
  Client client;
  client.define403();
  client.drain();
  simstandin::setCallLog(true);
  simstandin::failNext(simstandin::Call::RequestDataOnSimObject, 2);
  const DWORD before = client.lastPacket();
  for (const HRESULT expected : {E_FAIL, E_FAIL, S_OK}) {
    EXPECT_EQ(SimConnect_RequestDataOnSimObject(client.handle(), 109, 403, SIMCONNECT_OBJECT_ID_USER,
                                                SIMCONNECT_PERIOD_ONCE, 0, 0, 0, 0),
              expected);
  }
  EXPECT_EQ(client.lastPacket(), before + 1);  // failed calls send nothing
  EXPECT_EQ(gf_only(client.drain(), SIMCONNECT_RECV_ID_SIMOBJECT_DATA).size(), 1u);

  std::vector<simstandin::CallRecord> requests;
  for (const auto& call : simstandin::calls()) {
    if (call.call == simstandin::Call::RequestDataOnSimObject) {
      requests.push_back(call);
    }
  }
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].result, E_FAIL);
  EXPECT_EQ(requests[0].arguments, "109, 403, 0, 1, 0, 0, 0, 0");
  EXPECT_EQ(requests[2].result, S_OK);

  simstandin::failNext(simstandin::Call::Open);
  HANDLE handle = nullptr;
  EXPECT_EQ(SimConnect_Open(&handle, "HLCR", nullptr, 0, nullptr, 0), E_FAIL);
  EXPECT_EQ(SimConnect_Open(&handle, "HLCR", nullptr, 0, nullptr, 0), S_OK);
  SimConnect_Close(handle);
}

TEST_F(Connection, ClosedHandleIsRefused) {
  HANDLE handle = nullptr;
  ASSERT_EQ(SimConnect_Open(&handle, "HLCR", nullptr, 0, nullptr, 0), S_OK);
  EXPECT_EQ(SimConnect_Close(handle), S_OK);
  EXPECT_EQ(SimConnect_Close(handle), E_FAIL);
  EXPECT_EQ(SimConnect_SubscribeToSystemEvent(handle, 201, "Sim"), E_FAIL);
  std::vector<Received> none;
  EXPECT_EQ(SimConnect_CallDispatch(handle, gf_collect, &none), E_FAIL);
  EXPECT_EQ(simstandin::openConnections(), 0);
}

}  // namespace
