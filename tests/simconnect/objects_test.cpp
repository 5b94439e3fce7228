// AI objects: creation and identification, refusals, removal, set data,
// client events, flight plans and the position trace.
#include "sim_client.h"

#include "support/temp_folder.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace simtest;

namespace {

constexpr double kPi = 3.14159265358979323846;
// The default user aircraft stands at Heathrow.
constexpr double kUserLatitude = 51.4713;
constexpr double kUserLongitude = -0.4880;

class Objects : public SimTest {};

TEST_F(Objects, InstalledTitleIsAddedAndThenShownByTypeWithItsTailNumber) {
  simstandin::setTerrainElevation(100.0);
  simstandin::setStaticValues("Airbus A320 KLM", 12.0, 0.02);
  const DWORD nearby = simstandin::addForeignAircraft(
      {"Boeing 737 DLH", "DLH4AB", {kUserLatitude + 0.04, kUserLongitude, 3000.0, 0, 0, 0, 0, 0}});
  simstandin::addForeignAircraft({"Far away", "FAR1", {kUserLatitude + 3.0, kUserLongitude, 3000.0, 0, 0, 0, 0, 0}});
  Client client;
  client.subscribe(202, "ObjectAdded");
  client.define404();
  client.drain();

  ASSERT_EQ(SimConnect_AICreateNonATCAircraft(client.handle(), "Airbus A320 KLM", "KLM1234",
                                              gf_initAt(kUserLatitude + 0.001, kUserLongitude, 0.0, true), 104),
            S_OK);
  // Not there before the simulator announces it.
  SimConnect_RequestDataOnSimObjectType(client.handle(), 101, 404, 20000, SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT);
  simstandin::step(1);
  auto messages = client.drain();
  EXPECT_EQ(gf_only(messages, SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE).size(), 2u);  // user and DLH4AB
  EXPECT_TRUE(gf_only(messages, SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE).empty());

  simstandin::step(1);
  messages = client.drain();
  ASSERT_EQ(messages.size(), 2u);
  ASSERT_EQ(messages[0].id(), SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID);
  ASSERT_EQ(messages[1].id(), SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE);
  const auto& added = messages[1].as<SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE>();
  const DWORD id = added.dwData;
  EXPECT_EQ(added.uEventID, 202u);
  EXPECT_EQ(added.eObjType, SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT);
  EXPECT_GT(id, nearby);  // ids increase, above the user's
  EXPECT_EQ(messages[0].as<SIMCONNECT_RECV_ASSIGNED_OBJECT_ID>().dwObjectID, id);
  EXPECT_EQ(messages[0].as<SIMCONNECT_RECV_ASSIGNED_OBJECT_ID>().dwRequestID, 104u);

  SimConnect_RequestDataOnSimObjectType(client.handle(), 101, 404, 20000, SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT);
  const auto around = gf_only(client.drain(), SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE);
  ASSERT_EQ(around.size(), 3u);
  bool seen = false;
  for (DWORD i = 0; i < around.size(); ++i) {
    const auto& header = around[i].as<SIMCONNECT_RECV_SIMOBJECT_DATA_BYTYPE>();
    EXPECT_EQ(header.dwentrynumber, i + 1);
    EXPECT_EQ(header.dwoutof, 3u);
    EXPECT_EQ(header.dwRequestID, 101u);
    ASSERT_EQ(around[i].dataSize(), sizeof(AroundBlock));
    const auto block = around[i].block<AroundBlock>();
    if (header.dwObjectID == id) {
      seen = true;
      EXPECT_DOUBLE_EQ(block.altitudeAboveGround, 12.0);  // standing on its gear
      EXPECT_DOUBLE_EQ(block.groundAltitude, 100.0);
      EXPECT_EQ(block.onGround, 1);
      EXPECT_STREQ(block.atcId, "KLM1234");
    } else if (header.dwObjectID == nearby) {
      EXPECT_EQ(block.onGround, 0);
      EXPECT_STREQ(block.atcId, "DLH4AB");
    }
  }
  EXPECT_TRUE(seen);
  const auto state = simstandin::object(id);
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->owner, client.handle());
  EXPECT_EQ(state->title, "Airbus A320 KLM");
  EXPECT_DOUBLE_EQ(state->position.altitude, 112.0);
  EXPECT_NEAR(state->position.heading, kPi / 2.0, 1e-12);
}

struct Refusal {
  const char* what;
  bool onlyOtherTitleInstalled;
  int maxObjects;
  DWORD exception;
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.what; }

class CreationRefused : public SimTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CreationRefused, CarriesThePacketIdOfTheCreation) {
  if (GetParam().onlyOtherTitleInstalled) {
    simstandin::setInstalledTitles({"Installed title"});
  }
  simstandin::setMaxObjects(GetParam().maxObjects);
  Client client;
  client.subscribe(202, "ObjectAdded");
  client.drain();
  SimConnect_AICreateNonATCAircraft(client.handle(), "Unknown title", "N1",
                                    gf_initAt(kUserLatitude, kUserLongitude, 0.0, true), 104);
  const DWORD packet = client.lastPacket();
  SimConnect_AIReleaseControl(client.handle(), 1, 103);  // a later packet must not confuse it
  client.drain();
  simstandin::step(2);
  const auto messages = client.drain();
  ASSERT_EQ(messages.size(), 1u) << GetParam().what;
  ASSERT_EQ(messages[0].id(), SIMCONNECT_RECV_ID_EXCEPTION);
  EXPECT_EQ(messages[0].as<SIMCONNECT_RECV_EXCEPTION>().dwException, GetParam().exception);
  EXPECT_EQ(messages[0].as<SIMCONNECT_RECV_EXCEPTION>().dwSendID, packet);
  EXPECT_EQ(simstandin::objects().size(), 1u);  // the user alone
}

INSTANTIATE_TEST_SUITE_P(UnknownTitleOrTooMany, CreationRefused,
                         ::testing::Values(Refusal{"title not installed", true, 1000,
                                                   SIMCONNECT_EXCEPTION_CREATE_OBJECT_FAILED},
                                           Refusal{"object limit reached", false, 0,
                                                   SIMCONNECT_EXCEPTION_TOO_MANY_OBJECTS}),
                         NameFromWhat());

TEST_F(Objects, RemovalGivesObjectRemovedAndCloseRemovesTheRest) {
  Client watcher;
  watcher.subscribe(203, "ObjectRemoved");
  auto owner = std::make_unique<Client>();
  owner->subscribe(202, "ObjectAdded");
  owner->subscribe(203, "ObjectRemoved");
  const DWORD first = owner->createAndWait("T", "A1", gf_initAt(kUserLatitude, kUserLongitude, 0, true));
  const DWORD second = owner->createAndWait("T", "A2", gf_initAt(kUserLatitude, kUserLongitude, 0, true));
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  watcher.drain();

  // Only the creator may remove an object.
  SimConnect_AIRemoveObject(watcher.handle(), first, 105);
  EXPECT_EQ(gf_only(watcher.drain(), SIMCONNECT_RECV_ID_EXCEPTION).size(), 1u);

  ASSERT_EQ(SimConnect_AIRemoveObject(owner->handle(), first, 105), S_OK);
  simstandin::step(2);
  for (Client* client : {&watcher, owner.get()}) {
    const auto removed = gf_only(client->drain(), SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].as<SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE>().uEventID, 203u);
    EXPECT_EQ(removed[0].as<SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE>().dwData, first);
  }
  EXPECT_TRUE(simstandin::object(first)->removed);
  SimConnect_AIRemoveObject(owner->handle(), first, 105);
  simstandin::step(2);
  const auto again = owner->drain();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].as<SIMCONNECT_RECV_EXCEPTION>().dwException, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID);

  owner.reset();  // closes
  const auto closed = gf_only(watcher.drain(), SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0].as<SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE>().dwData, second);
  EXPECT_TRUE(simstandin::object(second)->removed);
}

TEST_F(Objects, FrozenObjectMovesOnlyBySetData) {
  Client client;
  client.subscribe(202, "ObjectAdded");
  client.define402();
  client.mapEvent(214, "FREEZE_LATITUDE_LONGITUDE_SET");
  client.mapEvent(215, "FREEZE_ALTITUDE_SET");
  client.mapEvent(216, "FREEZE_ATTITUDE_SET");
  auto init = gf_initAt(kUserLatitude, kUserLongitude, 3000.0, false);
  init.Airspeed = 250;
  const DWORD id = client.createAndWait("T", "A1", init);
  ASSERT_NE(id, 0u);

  // Nobody holds it: the simulator flies it on eastwards.
  simstandin::step(60);
  const double drifted = simstandin::object(id)->position.longitude;
  EXPECT_GT(drifted, kUserLongitude);

  SimConnect_AIReleaseControl(client.handle(), id, 103);
  for (const DWORD freeze : {214u, 215u, 216u}) {
    SimConnect_TransmitClientEvent(client.handle(), id, freeze, 1, 301, 0);
  }
  simstandin::step(60);
  EXPECT_EQ(simstandin::object(id)->position.longitude, drifted);

  AiBlock block{51.5, -0.5, 0.05, -0.1, 1.5, 2500.0, -10.0, 180.0};
  ASSERT_EQ(SimConnect_SetDataOnSimObject(client.handle(), 402, id, 0, 0, sizeof block, &block), S_OK);
  const auto setAt = simstandin::frameNumber();
  simstandin::step(30);
  const auto state = simstandin::object(id);
  EXPECT_TRUE(state->released);
  EXPECT_TRUE(state->freezeLatitudeLongitude && state->freezeAltitude && state->freezeAttitude);
  const simstandin::Position expected{51.5, -0.5, 2500.0, 0.05, -0.1, 1.5, -10.0, 180.0};
  EXPECT_EQ(std::memcmp(&state->position, &expected, sizeof expected), 0);
  ASSERT_FALSE(state->positions.empty());
  EXPECT_EQ(state->positions.back().frame, setAt);
  EXPECT_EQ(state->positions.back().position.latitude, 51.5);
  EXPECT_TRUE(gf_only(client.drain(), SIMCONNECT_RECV_ID_EXCEPTION).empty());
}

TEST_F(Objects, ClientEventsAreRecordedOnTheirObject) {
  Client client;
  client.subscribe(202, "ObjectAdded");
  const std::pair<DWORD, const char*> events[] = {
      {219, "GEAR_SET"},          {220, "ENGINE_AUTO_START"}, {222, "THROTTLE_SET"},      {217, "FLAPS_SET"},
      {218, "SPOILERS_SET"},      {207, "NAV_LIGHTS_SET"},    {206, "BEACON_LIGHTS_SET"}, {210, "LANDING_LIGHTS_SET"},
      {213, "ALL_LIGHTS_TOGGLE"},
  };
  for (const auto& [id, name] : events) {
    client.mapEvent(id, name);
    if (id != 220) {
      SimConnect_AddClientEventToNotificationGroup(client.handle(), 301, id, TRUE);
    }
  }
  SimConnect_SetNotificationGroupPriority(client.handle(), 301, SIMCONNECT_GROUP_PRIORITY_HIGHEST);
  const DWORD object = client.createAndWait("T", "A1", gf_initAt(kUserLatitude, kUserLongitude, 0, true));
  const DWORD other = client.createAndWait("T", "A2", gf_initAt(kUserLatitude, kUserLongitude, 0, true));

  const std::pair<DWORD, DWORD> sent[] = {{207, 1}, {206, 1}, {210, 1}, {219, 0},    {217, 10240},
                                          {218, 16383}, {222, 8191}, {220, 0}};
  for (const auto& [event, data] : sent) {
    EXPECT_EQ(SimConnect_TransmitClientEvent(client.handle(), object, event, data, 301, 0), S_OK);
  }
  simstandin::step(3);
  const auto toggledAt = simstandin::frameNumber();
  SimConnect_TransmitClientEvent(client.handle(), object, 213, 0, 301, 0);

  const auto state = simstandin::object(object);
  EXPECT_EQ(state->gear, 0u);
  EXPECT_EQ(state->flaps, 10240u);
  EXPECT_EQ(state->spoilers, 16383u);
  EXPECT_EQ(state->throttle, 8191u);
  EXPECT_TRUE(state->enginesRunning);
  // The toggle flips every light: the three that were on go off.
  const std::int64_t allLights = 0x3FF;
  EXPECT_EQ(state->lights,
            allLights & ~(simstandin::kLightNav | simstandin::kLightBeacon | simstandin::kLightLanding));
  ASSERT_EQ(state->events.size(), 9u);
  EXPECT_EQ(state->events[0].name, "NAV_LIGHTS_SET");
  EXPECT_EQ(state->events[4].name, "FLAPS_SET");
  EXPECT_EQ(state->events[4].data, 10240u);
  EXPECT_EQ(state->events[8].name, "ALL_LIGHTS_TOGGLE");
  EXPECT_EQ(state->events[8].frame, toggledAt);
  EXPECT_TRUE(simstandin::object(other)->events.empty());
  EXPECT_TRUE(gf_only(client.drain(), SIMCONNECT_RECV_ID_EXCEPTION).empty());
}

class ObjectFiles : public hcy::test::InTempFolder {
 protected:
  void SetUp() override { simstandin::reset(); }
  void TearDown() override { simstandin::reset(); }
};

TEST_F(ObjectFiles, MissingFlightPlanGivesLoadFailureAFrameLater) {
  Client client;
  client.subscribe(202, "ObjectAdded");
  const DWORD id = client.createAndWait("T", "A1", gf_initAt(kUserLatitude, kUserLongitude, 0, true));
  hcy::test::writeFile("good.pln",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                       "<SimBase.Document Type=\"AceXML\" version=\"4,3\">\r\n</SimBase.Document>\r\n");
  hcy::test::writeFile("notaplan.pln", "hello");

  ASSERT_EQ(SimConnect_AISetAircraftFlightPlan(client.handle(), id, "good.pln", 110), S_OK);
  simstandin::step(1);
  EXPECT_TRUE(client.drain().empty());

  for (const char* bad : {"missing.pln", "notaplan.pln"}) {
    ASSERT_EQ(SimConnect_AISetAircraftFlightPlan(client.handle(), id, bad, 110), S_OK);
    const DWORD packet = client.lastPacket();
    EXPECT_TRUE(client.drain().empty());
    simstandin::step(1);
    const auto messages = client.drain();
    ASSERT_EQ(messages.size(), 1u) << bad;
    EXPECT_EQ(messages[0].as<SIMCONNECT_RECV_EXCEPTION>().dwException, SIMCONNECT_EXCEPTION_LOAD_FLIGHTPLAN_FAILED);
    EXPECT_EQ(messages[0].as<SIMCONNECT_RECV_EXCEPTION>().dwSendID, packet);
  }
  EXPECT_EQ(simstandin::object(id)->flightPlans,
            (std::vector<std::string>{"good.pln", "missing.pln", "notaplan.pln"}));
}

TEST_F(ObjectFiles, TraceHoldsEveryAiPositionOfEveryFrame) {
  ASSERT_TRUE(simstandin::startTrace("trace.csv"));
  simstandin::setStaticValues("T", 12.5, 0.02);
  Client client;
  client.subscribe(202, "ObjectAdded");
  client.define402();
  const DWORD a = client.createAndWait("T", "A1", gf_initAt(kUserLatitude, kUserLongitude, 0, true));
  const DWORD b = client.createAndWait("U", "B2", gf_initAt(kUserLatitude, kUserLongitude, 0, true));
  const auto firstFrame = simstandin::frameNumber() + 1;
  for (int i = 0; i < 5; ++i) {
    // A1 taxis at 12 kt, B2 is pushed back at 3.5 kt.
    AiBlock pa{50.0 + i, 1.0, 0, 0, 0, 500.0, 0, 12.0};
    AiBlock pb{40.0 + i, 2.0, 0, 0, 0, 600.0, 0, -3.5};
    SimConnect_SetDataOnSimObject(client.handle(), 402, a, 0, 0, sizeof pa, &pa);
    SimConnect_SetDataOnSimObject(client.handle(), 402, b, 0, 0, sizeof pb, &pb);
    if (i == 2) {
      simstandin::loseTime(0.25);  // only the next frame says so
    }
    simstandin::step(1);
  }
  simstandin::stopTrace();

  std::ifstream file("trace.csv");
  std::string line;
  ASSERT_TRUE(std::getline(file, line));
  EXPECT_EQ(line,
            "frame,seconds,objectId,atcId,latitude,longitude,altitude,pitch,bank,heading,onGround,airspeed,cgToGround,"
            "lostSeconds");
  int traced = 0;
  int checked = 0;
  while (std::getline(file, line)) {
    ++traced;
    std::vector<std::string> fields;
    std::istringstream row(line);
    for (std::string field; std::getline(row, field, ',');) {
      fields.push_back(field);
    }
    ASSERT_EQ(fields.size(), 14u) << line;
    const auto f = std::stoull(fields[0]);
    if (f < firstFrame) {
      continue;
    }
    const bool isA = std::stoul(fields[2]) == a;
    EXPECT_EQ(fields[3], isA ? "A1" : "B2");
    // Where it was put, carried on by its airspeed within the frame.
    EXPECT_NEAR(std::stod(fields[4]), (isA ? 50.0 : 40.0) + static_cast<double>(f - firstFrame), 1e-5) << line;
    EXPECT_EQ(fields[11], isA ? "12.00" : "-3.50") << line;
    EXPECT_EQ(fields[12], isA ? "12.500" : "10.000") << line;  // the title's Static CG to Ground, or 10 ft
    EXPECT_EQ(fields[13], f == firstFrame + 2 ? "0.250" : "0.000") << line;
    ++checked;
  }
  EXPECT_EQ(checked, 10);  // two objects in five frames
  // Before those: A1 in frames 2 and 3, A1 and B2 in frame 4.
  EXPECT_EQ(traced, checked + 4);
}

}  // namespace
