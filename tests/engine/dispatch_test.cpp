// The dispatch, fed with messages built here: the simulator's identity, its
// exceptions, the user block and the teleport rule, the identification of
// new objects, ground data, frames and the flight state.
#include "link_fixture.h"

#include <cmath>

#include "core/exceptions.h"
#include "core/geometry.h"
#include "core/replay_clock.h"
#include "core/thread_role.h"
#include "support/temp_folder.h"

using namespace linktest;

namespace {

// Each test builds a simulator message, hands it to the dispatch on its own thread and then reads
// what is left behind: the globals, the window texts, the log, and the engine events that
// gf_takeSimEvents hands over. An error does not come out of dispatch() itself. It is kept until
// gf_rethrowDispatchException raises it, so a test that expects no error has to call that too.
class SimDispatch : public LinkTest {
 protected:
  // A member rather than a local, so that the role is taken before SetUp runs and is given up only
  // when the fixture is destroyed. Every test body can then dispatch without taking the role
  // itself.
  const hcy::ThreadRoleScope role_{hcy::ThreadRole::kSimConnect};
};

// ---------------------------------------------------------------------------
// Identity

SIMCONNECT_RECV_OPEN lf_open(std::string_view name) {
  // Zeroed first, which gives a name shorter than the field its terminating zero. A name as long
  // as the field gets none.
  SIMCONNECT_RECV_OPEN open{};
  open.dwID = SIMCONNECT_RECV_ID_OPEN;
  // The copy stops at the size of the field, so a longer name would be cut and not run into the
  // version numbers.
  std::memcpy(open.szApplicationName, name.data(), std::min(name.size(), sizeof open.szApplicationName));
  open.dwApplicationVersionMajor = 11;
  open.dwApplicationVersionMinor = 0;
  open.dwApplicationBuildMajor = 282174;
  open.dwApplicationBuildMinor = 999;
  return open;
}

// One simulator name together with the simulator the program is set to serve. The error code
// decides where the text is looked for: with 0 in the window, otherwise in the exception.
struct Identity {
  const char* what;
  std::string name;
  bool msfs2020;
  int errorCode;  // 0: none
  std::string text;  // the simulator text, or the error's message
};

// Lets GoogleTest show a failing case by its description; without it the parameter would be
// printed as raw bytes.
void PrintTo(const Identity& identity, std::ostream* out) { *out << identity.what; }

class SimulatorIdentity : public SimDispatch, public ::testing::WithParamInterface<Identity> {};

// An accepted simulator sets the window text, one log line and the connected flag. A refused one
// leaves the window text empty and gives an error that carries the code.
TEST_P(SimulatorIdentity, NamesTheSimulatorOrRefusesIt) {
  const Identity& c = GetParam();
  MSFS_2020.value = c.msfs2020;
  Message::of(lf_open(c.name)).dispatch();
  if (c.errorCode == 0) {
    EXPECT_NO_THROW(gf_rethrowDispatchException());
    EXPECT_EQ(gf_windowText(&MainWindow::simText), c.text);
    EXPECT_EQ(gf_countLines(c.text + " connected "), 1);
    EXPECT_TRUE(g_mainWindow.simConnected);
    return;
  }
  try {
    gf_rethrowDispatchException();
    // Needed because a missing exception would otherwise go unnoticed: control would just run on
    // to the window check below.
    ADD_FAILURE() << "no error";
  } catch (const hcy::UserErrorException& error) {
    EXPECT_EQ(error.code(), c.errorCode);
    // The expected text is a std::string, so this compares characters and not pointers.
    EXPECT_EQ(error.what(), c.text);
  }
  EXPECT_EQ(gf_windowText(&MainWindow::simText), "");
}

// Fills the name field to its last byte, so the reader has to stop at the end of the field instead
// of at a zero.
const std::string k256Letters(256, 'Q');

// Both set-ups are tried against both known names: a match gives the text, a mismatch error 71 and
// an unknown name 77. The filter drops the hyphen, the dot and the exclamation mark but keeps
// digits and spaces, so "Prepar3D v5.4" is reported as "Prepar3D v54". The version numbers from
// lf_open appear in the 2020 text only.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimulatorIdentity,
    ::testing::Values(
        Identity{"msfs 2020 with its version", "KittyHawk", true, 0, "MSFS 2020 (11.0.282174.999)"},
        Identity{"other characters are filtered out", "Kitty-Hawk!", true, 0, "MSFS 2020 (11.0.282174.999)"},
        Identity{"msfs 2024", "SunRise", false, 0, "MSFS 2024"},
        Identity{"msfs 2024 while serving 2020", "SunRise", true, 71,
                 "71: MSFS 2024 is running ..., switch Sim or toggle the Install path checkbox of HLCR"},
        Identity{"msfs 2020 while serving 2024", "KittyHawk", false, 71,
                 "71: MSFS 2020 is running ..., switch Sim or toggle the Install path checkbox of HLCR"},
        Identity{"another simulator with its filtered name", "Prepar3D v5.4", true, 77,
                 "77: \"Prepar3D v54\" not being MSFS 2020 or MSFS 2024 connects ... ? "},
        Identity{"a name filling the whole field", k256Letters, true, 77,
                 "77: \"" + k256Letters + "\" not being MSFS 2020 or MSFS 2024 connects ... ? "}),
    NameFromWhat());

// An empty name is neither accepted nor an error. The sim event at the end proves that nothing was
// kept back, because a kept error would make the dispatch skip it.
TEST_F(SimDispatch, EmptySimulatorNameIsOnlyLoggedAndTheDispatchGoesOn) {
  Message::of(lf_open("")).dispatch();
  EXPECT_NO_THROW(gf_rethrowDispatchException());
  EXPECT_EQ(gf_countLines("! Simulator name empty?"), 1);
  EXPECT_FALSE(g_mainWindow.simConnected);
  gf_event(201, 1).dispatch();
  EXPECT_TRUE(g_simRunning);
}

// The same event is sent twice. The first is lost because an error is pending; the second is taken
// because raising the error has also cleared it.
TEST_F(SimDispatch, ErrorIsKeptUntilTheCallReturnsAndLaterMessagesOfTheCallAreSkipped) {
  Message::of(lf_open("Other")).dispatch();
  gf_event(201, 1).dispatch();  // still in the same CallDispatch
  EXPECT_FALSE(g_simRunning);
  EXPECT_THROW(gf_rethrowDispatchException(), hcy::UserErrorException);
  EXPECT_NO_THROW(gf_rethrowDispatchException());  // raised once
  gf_event(201, 1).dispatch();
  EXPECT_TRUE(g_simRunning);
}

// ---------------------------------------------------------------------------
// Exceptions

TEST_F(SimDispatch, RefusedCreationReportsTheHexidOfItsPacketOnly) {
  // Packet number, hex id and callsign. Packet 8 is found and reported, 42 matches nothing, and 9
  // is taken off the list without an event because its hex id is 0. Only packet 7 is still pending
  // afterwards.
  g_pendingCreates = {{7, 0x4CA123, "EIN12"}, {8, 0x3C6675, "DLH4"}, {9, 0, "ZERO"}};
  gf_exception(22, 8).dispatch();
  gf_exception(22, 42).dispatch();  // no creation with that packet
  gf_exception(22, 9).dispatch();   // found, but no hex id to report
  const auto events = gf_takeSimEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, CreateFailed);
  EXPECT_EQ(events[0].hexid, 0x3C6675);
  // The creation failed, so there is no object to name; the engine has to find the aircraft by its
  // hex id.
  EXPECT_EQ(events[0].objectId, 0);
  ASSERT_EQ(g_pendingCreates.size(), 1u);
  EXPECT_EQ(g_pendingCreates[0].callsign, "EIN12");
}

// The same exception is sent three times and only the user block in between changes. A latitude of
// 0.0005 with a longitude of 0.01 still counts as no position, so the log line first appears after
// the third.
TEST_F(SimDispatch, UnrecognizedIdIsQuietUntilTheUserHasAPosition) {
  gf_exception(3).dispatch();
  EXPECT_EQ(gf_countLines("===> SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID"), 0);
  gf_userBlock(0.0005, 0.01).dispatch();  // still the simulator's "no position"
  gf_exception(3).dispatch();
  EXPECT_EQ(gf_countLines("===> SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID"), 0);
  gf_userBlock(51.47, -0.45).dispatch();
  gf_exception(3).dispatch();
  EXPECT_EQ(gf_countLines("===> SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID"), 1);
}

TEST_F(SimDispatch, VersionMismatchIsAUserError) {
  // The third argument is the index that the message repeats as "dwindex: 4"; the second is the
  // packet number, which plays no part here.
  gf_exception(5, 0, 4).dispatch();
  try {
    gf_rethrowDispatchException();
    ADD_FAILURE() << "no error";
  } catch (const hcy::UserErrorException& error) {
    EXPECT_EQ(error.code(), 95);
    EXPECT_STREQ(error.what(), "95: Simconnect Version Mismatch, dwindex: 4 ");
  }
}

TEST_F(SimDispatch, OtherExceptionsAreLoggedOrShownAndTheLinkGoesOn) {
  // Sent in one run, so the log must hold exactly these five lines in this order. Only code 11
  // also reaches the info text, and the four after it do not overwrite that.
  for (const DWORD code : {11u, 19u, 23u, 24u, 31u}) {
    gf_exception(code).dispatch();
  }
  EXPECT_NO_THROW(gf_rethrowDispatchException());
  EXPECT_EQ(gf_infoText(), "SimConnect: too many objects (max 1000)");
  const std::vector<std::string> expected = {"SimConnect: too many objects (max 1000)", "SIMCON EXCEP 19",
                                             "===> Simconnect Exception: load flight plan failed", "SIMCON EXCEP 24",
                                             "===> SIMCON EXCEP 31"};
  EXPECT_EQ(gf_logLines(), expected);
}

// ---------------------------------------------------------------------------
// The user block

TEST_F(SimDispatch, UserBlockIsStoredWholeWithTheObjectIdAndNoNegativeAltitude) {
  // The negative altitude is the one value that is changed on the way in: -35 is stored as 0. The
  // object id does not come from the block but from the message around it, here 7.
  UserSimData block;
  block.latitude = 47.46;
  block.longitude = 8.55;
  block.altitude = -35.0;
  block.groundVelocity = 12.5;
  block.zuluTime = 1;
  block.zuluDayOfYear = 366;
  block.zuluYear = 2024;
  gf_objectData(109, 7, block).dispatch();
  const UserSimData stored = gf_userSimDataCopy();
  EXPECT_EQ(stored.latitude, 47.46);
  EXPECT_EQ(stored.groundVelocity, 12.5);
  EXPECT_EQ(stored.altitude, 0.0);
  EXPECT_EQ(g_userObjectId, 7u);
  EXPECT_EQ(g_simEpoch, 0);  // only for professional accounts

  g_rtProfessional = true;
  gf_objectData(109, 7, block).dispatch();
  // The day of the year counts from 1, so day 366 adds 365 full days: 1704067200 for 1 January
  // 2024, plus 365 * 86400, plus 1 second.
  EXPECT_EQ(g_simEpoch, 1735603201);  // 2024-12-31 00:00:01 UTC, 2024 being a leap year
  g_rtProfessional = false;
}

// A fuzz input: a user block whose zulu year, day and time are huge numbers
// (their product overflowed). The position is taken, the clock is kept.
TEST_F(SimDispatch, UserBlockWithoutADateKeepsTheSimulatorClock) {
  g_rtProfessional = true;
  // A valid time set beforehand, so that a clock that is kept can be told from one that was never
  // set.
  g_simEpoch = 1735603201;
  const std::string bytes =
      hcy::test::readFile(HLCR_TEST_FOLDER "/fuzz_inputs/sim_dispatch/user-block-year-out-of-range");
  // The file must be exactly one message header and one user block long. If the layout of
  // UserSimData changes, the test stops here instead of reading fields from the wrong places.
  ASSERT_EQ(bytes.size(), kSimObjectDataOffset + sizeof(UserSimData));
  Message message(bytes.size());
  std::memcpy(message.bytes(), bytes.data(), bytes.size());
  message.dispatch();
  EXPECT_EQ(gf_userSimDataCopy().latitude, 52.3105);
  EXPECT_EQ(g_simEpoch, 1735603201);
  struct Date {
    std::int64_t year, day, time;
  };
  // Each entry puts one value just outside its range and leaves the other two valid: year 0 and
  // 10000, day 0 and 367, second -1 and 86401. Day 366 would be accepted, 2024 being a leap year.
  for (const Date date : {Date{0, 1, 0}, Date{10000, 1, 0}, Date{2024, 0, 0}, Date{2024, 367, 0}, Date{2024, 1, -1},
                          Date{2024, 1, 86401}}) {
    UserSimData block;
    block.latitude = 52.3105;
    block.longitude = 4.7683;
    block.zuluYear = date.year;
    block.zuluDayOfYear = date.day;
    block.zuluTime = date.time;
    gf_objectData(109, 7, block).dispatch();
    EXPECT_EQ(g_simEpoch, 1735603201) << date.year << " " << date.day << " " << date.time;
  }
  g_rtProfessional = false;
}

TEST_F(SimDispatch, TeleportRestartsOnlyBeyondTenMilesAndNeverOnTheFirstBlock) {
  const LatLon start{51.47, -0.45};
  // The jump from 0/0 to here is far more than ten miles, so only the rule for the first block
  // prevents a restart.
  gf_userBlock(start.latitude, start.longitude).dispatch();  // from 0/0: the first block
  EXPECT_TRUE(gf_exitCalls().empty());

  // The last latitude due north at 10 nm or less, and the next one.
  double within = start.latitude + 10.0 / 60.0 - 1e-9;
  // Steps up one double at a time until the next one would be more than 10 nm away. The limit is
  // thus found with gf_distanceNm itself, rounding included. The start is 1e-9 degrees short,
  // which is about 140000 steps at this latitude.
  while (gf_distanceNm(start, {std::nextafter(within, 90.0), start.longitude}) <= 10.0) {
    within = std::nextafter(within, 90.0);
  }
  const double beyond = std::nextafter(within, 90.0);
  // Guards the search: had the first guess already been beyond the limit, the loop would not have
  // run and the "within" value would be wrong.
  ASSERT_NEAR(gf_distanceNm(start, {within, start.longitude}), 10.0, 1e-9);

  gf_userBlock(within, start.longitude).dispatch();
  EXPECT_TRUE(gf_exitCalls().empty());
  EXPECT_EQ(gf_countLines("Teleport"), 0);

  // The jump is measured from the block before. Without going back first, the next block would be
  // only one double away from the last and could not count as a teleport.
  gf_userBlock(start.latitude, start.longitude).dispatch();  // back: the same 10 nm
  gf_userBlock(beyond, start.longitude).dispatch();
  EXPECT_EQ(gf_exitCalls(), (std::vector<ExitCall>{{RESTART, 45}}));
  EXPECT_EQ(gf_countLines("Teleport"), 1);
}

TEST_F(SimDispatch, OnGroundReplyRaisesTheSecondButKnowsTheStateOnlyWithAPosition) {
  // The reply carries its flag in eight bytes; a four-byte one counts as short.
  const std::int64_t onGround = 1;
  gf_objectData(108, 1, onGround).dispatch();
  EXPECT_TRUE(g_userDataArrived);
  EXPECT_FALSE(g_userStateKnown);

  // Lowered by hand, so that the check below sees the second reply raise it and not the first
  // one's leftover.
  g_userDataArrived = false;
  gf_userBlock(51.47, -0.45).dispatch();
  gf_objectData(108, 1, onGround).dispatch();
  EXPECT_TRUE(g_userDataArrived);
  EXPECT_TRUE(g_userStateKnown);
  EXPECT_TRUE(g_userOnGround);
  gf_objectData(108, 1, std::int64_t{0}).dispatch();
  EXPECT_FALSE(g_userOnGround);
}

// A short reply 108 tells no state, but it is the second's reply: the main
// loop's once-a-second pass is raised all the same.
TEST_F(SimDispatch, AShortOnGroundReplyStillRaisesTheSecond) {
  // A position is given first, so that the state can remain unknown only because of the reply's
  // size.
  gf_userBlock(51.47, -0.45).dispatch();
  const std::int32_t half = 1;
  gf_objectData(108, 1, half).dispatch();
  EXPECT_TRUE(g_userDataArrived);
  EXPECT_FALSE(g_userStateKnown);
  g_userDataArrived = false;
}

TEST_F(SimDispatch, ShortDataIsDropped) {
  gf_userBlock(51.47, -0.45).dispatch();
  // Too short for either kind of data. The 10.0 at the front would show up as the latitude if the
  // dispatch copied what little there is.
  const double half[6] = {10.0, 10.0, 0, 0, 0, 0};
  gf_objectData(109, 1, half).dispatch();
  EXPECT_EQ(gf_userSimDataCopy().latitude, 51.47);
  gf_dataMessage(SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE, 101, 300, half, 8).dispatch();
  EXPECT_TRUE(gf_takeSimEvents().empty());
  EXPECT_NO_THROW(gf_rethrowDispatchException());
}

TEST_F(SimDispatch, StaticValuesOfANewObjectGoToTheEngine) {
  // The two values must arrive in this order as value1 and value2, with the object id taken from
  // the message.
  gf_objectData(102, 321, StaticValuesData{11.5, -0.02}).dispatch();
  const auto events = gf_takeSimEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, StaticCg);
  EXPECT_EQ(events[0].objectId, 321);
  EXPECT_EQ(events[0].value1, 11.5);
  EXPECT_EQ(events[0].value2, -0.02);
}

// ---------------------------------------------------------------------------
// New objects and ground data

TEST_F(SimDispatch, NewObjectsAreIdentifiedByTheCallsignsOfOurCreations) {
  const std::string fullField = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";  // all 32 bytes, no terminating zero
  // Packet number, hex id and callsign. The entry with id 10000 and a star comes out as static,
  // the one with 10001 and no star as live. The last one fills its 32-byte field, so it matches
  // only if the comparison stops at the field's end.
  g_pendingCreates = {{11, 10000, "STAT7*"}, {12, 10001, "KLM1234"}, {13, 0x4CA9F1, fullField}};
  for (const DWORD id : {200u, 201u, 202u, 203u, 204u}) {
    gf_addRemove(202, id).dispatch();
  }
  gf_aroundUser(200, 10.0, "STAT7*").dispatch();
  gf_aroundUser(201, 1234.0, "KLM1234").dispatch();
  gf_aroundUser(202, 35000.0, fullField).dispatch();
  gf_aroundUser(203, 10.0, "N999XX").dispatch();  // not ours
  gf_aroundUser(204, 10.0, "").dispatch();

  const auto events = gf_takeSimEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].type, StaticCreated);
  EXPECT_EQ(events[0].objectId, 200);
  EXPECT_EQ(events[0].hexid, 10000);
  // A static aircraft reports 0 although its reply said 10 ft; a live one passes on its altitude,
  // as the 1234 below shows.
  EXPECT_EQ(events[0].value2, 0.0);
  EXPECT_EQ(events[1].type, LiveCreated);
  EXPECT_EQ(events[1].objectId, 201);
  EXPECT_EQ(events[1].hexid, 10001);
  EXPECT_EQ(events[1].value2, 1234.0);
  EXPECT_EQ(events[2].type, LiveCreated);
  EXPECT_EQ(events[2].hexid, 0x4CA9F1);
  // Matched creations are used up. The ids of the two foreign objects are gone as well, although
  // they matched nothing, so each new object is looked up just once.
  EXPECT_TRUE(g_pendingCreates.empty());
  EXPECT_TRUE(g_addedObjectIds.empty());

  // Each identified object is held in place: three freeze events queued.
  std::vector<std::uint32_t> frozen;
  for (const ClientEventRequest& event : g_clientEventQueue) {
    EXPECT_EQ(event.value, 1u);
    // Object and event packed into one number to compare them in a single list: object 200 with
    // event 214 gives 200214. Objects 203 and 204 must not appear, as foreign aircraft are not
    // frozen.
    frozen.push_back(event.objectId * 1000 + event.eventId);
  }
  EXPECT_EQ(frozen, (std::vector<std::uint32_t>{200214, 200215, 200216, 201214, 201215, 201216, 202214, 202215,
                                                202216}));

  EXPECT_EQ(gf_countLines("===> just created, but not by HLCR, oid: 203, callsign \"N999XX\" unknown"), 1);
  EXPECT_EQ(gf_countLines("===> just created, but not by HLCR, oid: 204, callsign \"\" unknown"), 1);
  // Once looked at, a foreign object is an aircraft like any other.
  gf_aroundUser(203, 10.0, "N999XX", 1).dispatch();
  EXPECT_EQ(gf_countLines("===> just created, but not by HLCR, oid: 203, callsign \"N999XX\" unknown"), 1);
  const auto ground = gf_takeSimEvents();
  ASSERT_EQ(ground.size(), 1u);
  EXPECT_EQ(ground[0].type, GroundData);
}

// One reply about an aircraft near the user and whether the engine should get ground data from it.
struct GroundCase {
  const char* what;
  DWORD objectId;
  double altitudeAboveGround;
  const char* atcId;
  DWORD requestId;
  bool given;
};

void PrintTo(const GroundCase& c, std::ostream* out) { *out << c.what; }

class GroundDataRule : public SimDispatch, public ::testing::WithParamInterface<GroundCase> {};

// The event reuses its general fields: hexid carries the on-ground flag, value1 the heading and
// value2 the height above the ground.
TEST_P(GroundDataRule, OnlyLowAircraftAboveTheUserWithARealCallsign) {
  const GroundCase& c = GetParam();
  gf_aroundUser(c.objectId, c.altitudeAboveGround, c.atcId, 1, 340.0, c.requestId).dispatch();
  const auto events = gf_takeSimEvents();
  if (!c.given) {
    EXPECT_TRUE(events.empty());
    return;
  }
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, GroundData);
  EXPECT_EQ(events[0].objectId, static_cast<std::int32_t>(c.objectId));
  EXPECT_EQ(events[0].hexid, 1);  // on the ground
  EXPECT_EQ(events[0].value1, 340.0);
  EXPECT_EQ(events[0].value2, c.altitudeAboveGround);
}

// The limit of 2500 ft is itself included. Each of the other refused cases spoils one thing in an
// otherwise acceptable reply: the star of a static aircraft, an empty callsign, an object id of 2
// or less, or the request number.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroundDataRule,
    ::testing::Values(GroundCase{"at 2500 ft", 300, 2500.0, "BAW12", 101, true},
                      GroundCase{"above 2500 ft", 300, 2500.001, "BAW12", 101, false},
                      GroundCase{"static aircraft of ours", 300, 10.0, "BAW12*", 101, false},
                      GroundCase{"no callsign", 300, 10.0, "", 101, false},
                      GroundCase{"the user aircraft", 2, 10.0, "BAW12", 101, false},
                      GroundCase{"below the user id", 1, 10.0, "BAW12", 101, false},
                      GroundCase{"reply to another request", 300, 10.0, "BAW12", 105, false}),
    NameFromWhat());

TEST_F(SimDispatch, AddedAndRemovedObjectsOfOtherKindsAreIgnored) {
  // Event 202 reports an added object and 203 a removed one. The kind is checked for both, so the
  // boat's removal gives no event either.
  gf_addRemove(202, 300, SIMCONNECT_SIMOBJECT_TYPE_GROUND).dispatch();
  gf_addRemove(203, 300, SIMCONNECT_SIMOBJECT_TYPE_BOAT).dispatch();
  gf_addRemove(202, 2).dispatch();  // the user's id is never new
  EXPECT_TRUE(g_addedObjectIds.empty());
  EXPECT_TRUE(gf_takeSimEvents().empty());
}

// A kind the enumeration does not list (a fuzz input: object 77 "added" with
// kind 12962), read as it came: no aircraft, ignored.
TEST_F(SimDispatch, ObjectOfAnUnlistedKindIsIgnored) {
  const std::string bytes = hcy::test::readFile(HLCR_TEST_FOLDER "/fuzz_inputs/sim_dispatch/unlisted-object-kind");
  ASSERT_EQ(bytes.size(), sizeof(SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE));
  Message message(bytes.size());
  std::memcpy(message.bytes(), bytes.data(), bytes.size());
  message.dispatch();
  EXPECT_TRUE(g_addedObjectIds.empty());
  // Ignoring the object must not leave its id marked in some way: the same id is accepted as soon
  // as it comes with the aircraft kind.
  gf_addRemove(202, 77).dispatch();  // the same object as an aircraft is new
  EXPECT_EQ(g_addedObjectIds, (std::vector<std::uint32_t>{77}));
}

TEST_F(SimDispatch, RemovedObjectIsReportedAndNoLongerWaitsToBeIdentified) {
  gf_addRemove(202, 300).dispatch();
  gf_addRemove(202, 301).dispatch();
  // Takes 300 off the waiting list as well as reporting it, while 301 goes on waiting to be
  // identified.
  gf_addRemove(203, 300).dispatch();
  gf_addRemove(203, 1).dispatch();  // any id is reported
  EXPECT_EQ(g_addedObjectIds, (std::vector<std::uint32_t>{301}));
  const auto events = gf_takeSimEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].type, ObjectRemoved);
  EXPECT_EQ(events[0].objectId, 300);
  EXPECT_EQ(events[1].objectId, 1);
}

// ---------------------------------------------------------------------------
// Frames, flight state and the rest

TEST_F(SimDispatch, FrameRateIsFirstStoredOnTheThirtiethFrame) {
  // The rate is stored on every thirtieth frame only: 29 frames leave it at 0 and the next one
  // sets it. The second round shows that the count starts again, with 45.5 standing until the
  // sixtieth frame. The count must be at zero when the test begins.
  for (int i = 0; i < 29; ++i) {
    gf_frame(45.5F).dispatch();
  }
  EXPECT_EQ(g_simFrameRate, 0.0F);
  gf_frame(45.5F).dispatch();
  EXPECT_EQ(g_simFrameRate, 45.5F);
  for (int i = 0; i < 29; ++i) {
    gf_frame(20.0F).dispatch();
  }
  EXPECT_EQ(g_simFrameRate, 45.5F);
  gf_frame(20.0F).dispatch();
  EXPECT_EQ(g_simFrameRate, 20.0F);
}

TEST_F(SimDispatch, SimStateFollowsTheSimEventAndQuit) {
  gf_event(201, 1).dispatch();
  EXPECT_TRUE(g_simRunning);
  EXPECT_TRUE(g_mainWindow.flightRunning);
  gf_event(201, 2).dispatch();  // only 1 means running
  EXPECT_FALSE(g_simRunning);
  EXPECT_FALSE(g_mainWindow.flightRunning);
  // Set running once more, so that the false below can only come from the quit message.
  gf_event(201, 1).dispatch();
  SIMCONNECT_RECV quit{};
  quit.dwID = SIMCONNECT_RECV_ID_QUIT;
  Message::of(quit).dispatch();
  EXPECT_FALSE(g_simRunning);
  EXPECT_TRUE(gf_exitCalls().empty());  // quitting ends neither the link nor the run
}

TEST_F(SimDispatch, LoadedFlightRestartsAfterRecordingTheUsersStand) {
  gf_event(205, 0).dispatch();
  // Reads the request and lowers it in one step, so that the second message has to raise it again
  // by itself.
  EXPECT_TRUE(g_userAtStandRequested.exchange(false));
  SIMCONNECT_RECV_EVENT_FILENAME file{};
  file.dwID = SIMCONNECT_RECV_ID_EVENT_FILENAME;
  file.uEventID = 205;
  Message::of(file).dispatch();
  EXPECT_TRUE(g_userAtStandRequested);
  // One restart for each message: event 205 has the same effect as a plain event and as one with a
  // file name, and only the log lines differ.
  EXPECT_EQ(gf_exitCalls(), (std::vector<ExitCall>{{RESTART, 45}, {RESTART, 45}}));
  EXPECT_EQ(gf_logLines(), (std::vector<std::string>{"===> Flight loaded", "===> New file loaded"}));
}

TEST_F(SimDispatch, UnknownMessagesAreLoggedAndKnownUnusedOnesIgnored) {
  // The first three are known and pass without a word; 10 is unknown and gives the only log line.
  for (const DWORD id : {12u, 16u, 27u, 10u}) {
    SIMCONNECT_RECV_SIMOBJECT_DATA message{};  // large enough for any of them
    message.dwID = id;
    Message::of(message).dispatch();
  }
  // A null message must be dropped before its id is read, and without a log line.
  gf_simDispatch(nullptr, 0, nullptr);
  EXPECT_EQ(gf_logLines(), (std::vector<std::string>{"! Unknown Dispatch dwID 10"}));
}

}  // namespace
