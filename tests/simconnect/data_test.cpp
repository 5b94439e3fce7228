// Data definitions and requests: the exact byte layouts the client gets, the
// per-second replies, units and types, and the exceptions that name the
// faulty packet.
#include "sim_client.h"

#include <cmath>
#include <functional>

using namespace simtest;

namespace {

constexpr double kPi = 3.14159265358979323846;

class Data : public SimTest {
 protected:
  simstandin::UserAircraft scriptedUser() {
    simstandin::UserAircraft user;
    user.position = {47.4647, 8.5492, 1450.5, 0.03, -0.02, 1.25, 0.0, 0.0};  // lat, lon, alt, pitch, bank, heading
    user.groundSpeed = 12.5;
    user.onGround = true;
    user.zuluTime = 86398.0;  // two seconds before midnight
    user.zuluDayOfYear = 365;
    user.zuluYear = 2024;     // a leap year: day 366 follows
    user.lightStates = simstandin::kLightNav | simstandin::kLightBeacon;
    return user;
  }
};

TEST_F(Data, UserBlockHasTheExactLayoutOfItsDefinition) {
  simstandin::setTerrainElevation(1416.0);
  simstandin::setUser(scriptedUser());
  simstandin::setUserObjectId(7);
  Client client;
  client.define403();
  ASSERT_EQ(SimConnect_RequestDataOnSimObject(client.handle(), 109, 403, SIMCONNECT_OBJECT_ID_USER,
                                              SIMCONNECT_PERIOD_ONCE, 0, 0, 0, 0),
            S_OK);
  const auto replies = gf_only(client.drain(), SIMCONNECT_RECV_ID_SIMOBJECT_DATA);
  ASSERT_EQ(replies.size(), 1u);
  const auto& header = replies[0].as<SIMCONNECT_RECV_SIMOBJECT_DATA>();
  EXPECT_EQ(header.dwRequestID, 109u);
  EXPECT_EQ(header.dwDefineID, 403u);
  EXPECT_EQ(header.dwObjectID, 7u);
  EXPECT_EQ(header.dwentrynumber, 1u);
  EXPECT_EQ(header.dwoutof, 1u);
  EXPECT_EQ(header.dwDefineCount, 12u);
  ASSERT_EQ(replies[0].dataSize(), sizeof(UserBlock));

  const UserBlock expected{47.4647, 8.5492, 0.03, -0.02, 1.25, 1450.5, 1450.5 - 1416.0, 12.5,
                           86398,   365,    2024, simstandin::kLightNav | simstandin::kLightBeacon};
  EXPECT_EQ(std::memcmp(replies[0].data(), &expected, sizeof expected), 0);
}

TEST_F(Data, PerSecondRepliesFollowTheSimulatorClockAndItsZuluTime) {
  simstandin::setUser(scriptedUser());
  Client client;
  client.add(409, "SIM ON GROUND", "Bool", SIMCONNECT_DATATYPE_INT64);
  client.define403();
  ASSERT_EQ(SimConnect_RequestDataOnSimObject(client.handle(), 108, 409, SIMCONNECT_OBJECT_ID_USER,
                                              SIMCONNECT_PERIOD_SECOND, 0, 0, 0, 0),
            S_OK);
  simstandin::advanceSeconds(3.0);
  const auto perSecond = gf_only(client.drain(), SIMCONNECT_RECV_ID_SIMOBJECT_DATA);
  ASSERT_EQ(perSecond.size(), 3u);
  for (const auto& reply : perSecond) {
    EXPECT_EQ(reply.as<SIMCONNECT_RECV_SIMOBJECT_DATA>().dwRequestID, 108u);
    ASSERT_EQ(reply.dataSize(), 8u);
    EXPECT_EQ(reply.block<std::int64_t>(), 1);
  }

  // Three seconds on from 23:59:58 on the last day of 2024.
  SimConnect_RequestDataOnSimObject(client.handle(), 109, 403, SIMCONNECT_OBJECT_ID_USER, SIMCONNECT_PERIOD_ONCE, 0,
                                    0, 0, 0);
  const auto block = gf_only(client.drain(), SIMCONNECT_RECV_ID_SIMOBJECT_DATA).at(0).block<UserBlock>();
  EXPECT_EQ(block.zuluTime, 1);
  EXPECT_EQ(block.zuluDayOfYear, 366);
  EXPECT_EQ(block.zuluYear, 2024);

  // The same request id with another period replaces the request.
  SimConnect_RequestDataOnSimObject(client.handle(), 108, 409, SIMCONNECT_OBJECT_ID_USER, SIMCONNECT_PERIOD_NEVER, 0,
                                    0, 0, 0);
  simstandin::advanceSeconds(2.0);
  EXPECT_TRUE(gf_only(client.drain(), SIMCONNECT_RECV_ID_SIMOBJECT_DATA).empty());
}

TEST_F(Data, DatumsArePackedInTheirUnitAndType) {
  simstandin::UserAircraft user = scriptedUser();
  user.title = "A title of sixty characters, longer than any STRING32 field";
  user.atcModel = "$$:B738";
  simstandin::setUser(user);
  Client client;
  client.add(1, "PLANE HEADING DEGREES TRUE", "degrees");
  client.add(1, "Plane Altitude", "meters", SIMCONNECT_DATATYPE_FLOAT32);
  client.add(1, "Ground Velocity", "knots", SIMCONNECT_DATATYPE_INT32);  // truncated
  client.add(1, "TITLE", nullptr, SIMCONNECT_DATATYPE_STRING8);          // cut, no terminating zero
  client.add(1, "ATC MODEL", nullptr, SIMCONNECT_DATATYPE_STRINGV);      // as long as it is, zero-terminated
  client.add(1, "Plane Latitude", "degree");
  SimConnect_RequestDataOnSimObject(client.handle(), 1, 1, SIMCONNECT_OBJECT_ID_USER, SIMCONNECT_PERIOD_ONCE, 0, 0,
                                    0, 0);
  const auto replies = gf_only(client.drain(), SIMCONNECT_RECV_ID_SIMOBJECT_DATA);
  ASSERT_EQ(replies.size(), 1u);
  ASSERT_EQ(replies[0].dataSize(), 8u + 4u + 4u + 8u + 8u + 8u);
  const unsigned char* p = replies[0].data();
  double heading = 0;
  float altitude = 0;
  std::int32_t speed = 0;
  double latitude = 0;
  std::memcpy(&heading, p, 8);
  std::memcpy(&altitude, p + 8, 4);
  std::memcpy(&speed, p + 12, 4);
  std::memcpy(&latitude, p + 32, 8);
  EXPECT_NEAR(heading, 1.25 * 180.0 / kPi, 1e-9);
  EXPECT_NEAR(altitude, 1450.5 * 0.3048, 1e-3);
  EXPECT_EQ(speed, 12);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 16), 8), "A title ");
  EXPECT_STREQ(reinterpret_cast<const char*>(p + 24), "$$:B738");
  EXPECT_EQ(latitude, 47.4647);  // the same unit passes the value untouched
}

struct BadRequest {
  const char* what;
  std::function<void(Client&)> call;
  DWORD exception;
  DWORD index;
};

void PrintTo(const BadRequest& request, std::ostream* out) { *out << request.what; }

class Exceptions : public SimTest, public ::testing::WithParamInterface<BadRequest> {};

TEST_P(Exceptions, NameTheFaultyPacket) {
  Client client;
  client.define402();
  client.define404();
  client.mapEvent(219, "GEAR_SET");
  client.drain();
  GetParam().call(client);
  const DWORD packet = client.lastPacket();
  simstandin::step(1);
  const auto exceptions = gf_only(client.drain(), SIMCONNECT_RECV_ID_EXCEPTION);
  ASSERT_EQ(exceptions.size(), 1u) << GetParam().what;
  const auto& exception = exceptions[0].as<SIMCONNECT_RECV_EXCEPTION>();
  EXPECT_EQ(exception.dwException, GetParam().exception) << GetParam().what;
  EXPECT_EQ(exception.dwSendID, packet) << GetParam().what;
  EXPECT_EQ(exception.dwIndex, GetParam().index) << GetParam().what;
}

AiBlock g_block{51.47, -0.45, 0, 0, 0, 100, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    BadIdsSizesAndRadii, Exceptions,
    ::testing::Values(
        BadRequest{"unknown definition",
                   [](Client& c) {
                     SimConnect_RequestDataOnSimObject(c.handle(), 109, 499, 0, SIMCONNECT_PERIOD_ONCE, 0, 0, 0, 0);
                   },
                   SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 2},
        BadRequest{"unknown object",
                   [](Client& c) {
                     SimConnect_RequestDataOnSimObject(c.handle(), 102, 402, 4242, SIMCONNECT_PERIOD_ONCE, 0, 0, 0, 0);
                   },
                   SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 3},
        BadRequest{"radius above 200 km",
                   [](Client& c) {
                     SimConnect_RequestDataOnSimObjectType(c.handle(), 101, 404, 200001,
                                                           SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT);
                   },
                   SIMCONNECT_EXCEPTION_OUT_OF_BOUNDS, 3},
        BadRequest{"unknown variable",
                   [](Client& c) { SimConnect_AddToDataDefinition(c.handle(), 1, "PLANE LATTITUDE", "degree"); },
                   SIMCONNECT_EXCEPTION_NAME_UNRECOGNIZED, 2},
        BadRequest{"unit of another quantity",
                   [](Client& c) { SimConnect_AddToDataDefinition(c.handle(), 1, "PLANE LATITUDE", "feet"); },
                   SIMCONNECT_EXCEPTION_NAME_UNRECOGNIZED, 3},
        BadRequest{"number type for a text",
                   [](Client& c) {
                     SimConnect_AddToDataDefinition(c.handle(), 1, "ATC ID", nullptr, SIMCONNECT_DATATYPE_FLOAT64);
                   },
                   SIMCONNECT_EXCEPTION_INVALID_DATA_TYPE, 4},
        BadRequest{"unknown system event",
                   [](Client& c) { SimConnect_SubscribeToSystemEvent(c.handle(), 299, "Frames"); },
                   SIMCONNECT_EXCEPTION_NAME_UNRECOGNIZED, 2},
        BadRequest{"unknown simulator event",
                   [](Client& c) { SimConnect_MapClientEventToSimEvent(c.handle(), 299, "GEAR_SETS"); },
                   SIMCONNECT_EXCEPTION_NAME_UNRECOGNIZED, 2},
        BadRequest{"unmapped client event",
                   [](Client& c) { SimConnect_TransmitClientEvent(c.handle(), 0, 298, 1, 301, 0); },
                   SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 2},
        BadRequest{"event for an unknown object",
                   [](Client& c) { SimConnect_TransmitClientEvent(c.handle(), 4242, 219, 1, 301, 0); },
                   SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 1},
        BadRequest{"data of the wrong size",
                   [](Client& c) { SimConnect_SetDataOnSimObject(c.handle(), 402, 0, 0, 0, 56, &g_block); },
                   SIMCONNECT_EXCEPTION_INVALID_DATA_SIZE, 5},
        BadRequest{"removal of the user's aircraft",
                   [](Client& c) { SimConnect_AIRemoveObject(c.handle(), 1, 105); },
                   SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 1},
        BadRequest{"flight plan for an unknown object",
                   [](Client& c) { SimConnect_AISetAircraftFlightPlan(c.handle(), 4242, "x.pln", 110); },
                   SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 1}),
    NameFromWhat());

TEST_F(Data, InjectedExceptionReachesEveryConnection) {
  Client client;
  client.drain();
  simstandin::injectException(SIMCONNECT_EXCEPTION_VERSION_MISMATCH, 0, 9);
  const auto exceptions = gf_only(client.drain(), SIMCONNECT_RECV_ID_EXCEPTION);
  ASSERT_EQ(exceptions.size(), 1u);
  EXPECT_EQ(exceptions[0].as<SIMCONNECT_RECV_EXCEPTION>().dwException, 5u);
  EXPECT_EQ(exceptions[0].as<SIMCONNECT_RECV_EXCEPTION>().dwIndex, 9u);
}

}  // namespace
