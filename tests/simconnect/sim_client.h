// A small SimConnect client for the tests of the simulated simulator: it
// opens a connection, sets up definitions the way the program does, and
// keeps copies of the messages the dispatch hands over.
#pragma once

#include <windows.h>

#include <SimConnect.h>
#include <simconnect_standin.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace simtest {

#pragma pack(push, 1)
// Definition 403: the user aircraft block.
struct UserBlock {
  // The fields follow the order in which define403 adds its variables: eight doubles (64 bytes),
  // then four 64-bit integers (32 bytes), 96 in total.
  double latitude, longitude, pitch, bank, heading, altitude, altitudeAboveGround, groundSpeed;
  std::int64_t zuluTime, zuluDayOfYear, zuluYear, lightStates;
};
// Definition 402: the position of an AI object.
struct AiBlock {
  // Same order as define402; eight doubles make 64 bytes.
  double latitude, longitude, pitch, bank, heading, altitude, verticalSpeed, trueAirspeed;
};
// Definition 404: an aircraft around the user.
struct AroundBlock {
  // Same order as define404: two doubles, one 64-bit integer and 32 characters give 16 + 8 + 32 =
  // 56 bytes.
  double altitudeAboveGround, groundAltitude;
  std::int64_t onGround;
  char atcId[32];
};
#pragma pack(pop)
// The blocks are filled by copying raw bytes, so padding or a changed field would shift the values
// after it. These checks stop the build when a size changes, but they cannot notice two swapped
// fields of equal size.
static_assert(sizeof(UserBlock) == 96);
static_assert(sizeof(AiBlock) == 64);
static_assert(sizeof(AroundBlock) == 56);

// The data of a SIMOBJECT_DATA message starts where its dwData member sits.
inline constexpr std::size_t kDataOffset = sizeof(SIMCONNECT_RECV_SIMOBJECT_DATA) - sizeof(DWORD);

// Owns a copy of one message, because the memory SimConnect passes to the callback is not to be
// used after the callback returns.
struct Received {
  // Held as 64-bit words so that the message structures read through as() start suitably aligned.
  // The rounding up to whole words is why the true byte count is kept separately in size.
  std::vector<std::uint64_t> words;
  DWORD size = 0;

  DWORD id() const { return as<SIMCONNECT_RECV>().dwID; }
  template <typename T>
  const T& as() const {
    // Neither the kind nor the length is checked: compare id() first, then name the structure that
    // belongs to it.
    return *reinterpret_cast<const T*>(words.data());
  }
  const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(words.data()) + kDataOffset; }
  // The subtraction is unsigned, so it makes sense just for messages at least kDataOffset bytes
  // long.
  std::size_t dataSize() const { return size - kDataOffset; }
  template <typename T>
  T block() const {
    // Copies sizeof(T) bytes from the start of the data without looking at dataSize(), so T must
    // be the block that matches the message's definition.
    T value{};
    std::memcpy(&value, data(), sizeof value);
    return value;
  }
};

// Callback for SimConnect_CallDispatch; context must be the std::vector<Received> that dispatch()
// passes along.
inline void CALLBACK gf_collect(SIMCONNECT_RECV* recv, DWORD size, void* context) {
  auto* into = static_cast<std::vector<Received>*>(context);
  Received message;
  // Rounds up to whole words, so 41 bytes take (41 + 7) / 8 = 6 words, and the unused tail is
  // zero.
  message.words.assign((size + 7) / 8, 0);
  message.size = size;
  std::memcpy(message.words.data(), recv, size);
  // The length in the message's own header has to agree with the length handed to the callback.
  EXPECT_EQ(recv->dwSize, size);
  into->push_back(std::move(message));
}

class Client {
 public:
  // A failed open is recorded as a test failure but does not throw, so the object can exist with a
  // null handle.
  Client() {
    EXPECT_EQ(SimConnect_Open(&handle_, "HLCR", nullptr, 0, nullptr, 0), S_OK);
  }
  ~Client() {
    if (handle_ != nullptr) {
      SimConnect_Close(handle_);
    }
  }
  // A copy would close the same connection a second time in its destructor.
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  HANDLE handle() const { return handle_; }

  // One CallDispatch.
  std::vector<Received> dispatch() {
    std::vector<Received> messages;
    // With nothing waiting the callback does not run and the result is empty, which is the signal
    // drain() stops on.
    SimConnect_CallDispatch(handle_, gf_collect, &messages);
    return messages;
  }

  // Everything waiting, whatever the delivery mode.
  std::vector<Received> drain() {
    std::vector<Received> all;
    // Repeats until a dispatch brings nothing, so it works whether one call hands over a single
    // message or the whole queue.
    for (;;) {
      std::vector<Received> batch = dispatch();
      if (batch.empty()) {
        return all;
      }
      for (auto& message : batch) {
        all.push_back(std::move(message));
      }
    }
  }

  // Read this directly after the request of interest, since the next request sent replaces the
  // number.
  DWORD lastPacket() const {
    DWORD packet = 0;
    EXPECT_EQ(SimConnect_GetLastSentPacketID(handle_, &packet), S_OK);
    return packet;
  }

  // SimConnect delivers the values in the order they were added, so this order must stay that of
  // AiBlock's fields.
  void define402() {
    add(402, "Plane Latitude", "degree");
    add(402, "Plane Longitude", "degree");
    add(402, "Plane Pitch degrees", "radians");
    add(402, "Plane Bank degrees", "radians");
    add(402, "Plane Heading degrees true", "radians");
    add(402, "Plane Altitude", "feet");
    add(402, "Vertical Speed", "feet per second");
    add(402, "Airspeed True", "knots");
  }
  // Must stay in step with UserBlock. The last four ask for INT64 because the block holds integers
  // there; the default would deliver doubles.
  void define403() {
    add(403, "Plane Latitude", "degree");
    add(403, "Plane Longitude", "degree");
    add(403, "Plane Pitch degrees", "radians");
    add(403, "Plane Bank degrees", "radians");
    add(403, "Plane Heading degrees true", "radians");
    add(403, "Plane Altitude", "feet");
    add(403, "Plane Alt Above Ground", "feet");
    add(403, "Ground Velocity", "knots");
    add(403, "ZULU TIME", "Seconds", SIMCONNECT_DATATYPE_INT64);
    add(403, "ZULU DAY OF YEAR", "Number", SIMCONNECT_DATATYPE_INT64);
    add(403, "ZULU YEAR", "Number", SIMCONNECT_DATATYPE_INT64);
    add(403, "LIGHT STATES", "Mask", SIMCONNECT_DATATYPE_INT64);
  }
  void define404() {
    add(404, "Plane Alt Above Ground", "feet");
    add(404, "Ground Altitude", "feet");
    add(404, "SIM ON GROUND", "Bool", SIMCONNECT_DATATYPE_INT64);
    // A text has no unit, hence the null pointer; STRING32 fills the 32 characters of atcId.
    add(404, "ATC ID", nullptr, SIMCONNECT_DATATYPE_STRING32);
  }
  // The 0.0f is the change threshold, so even the smallest change counts.
  void add(DWORD define, const char* name, const char* unit, SIMCONNECT_DATATYPE type = SIMCONNECT_DATATYPE_FLOAT64) {
    EXPECT_EQ(SimConnect_AddToDataDefinition(handle_, define, name, unit, type, 0.0f, SIMCONNECT_UNUSED), S_OK);
  }
  void mapEvent(DWORD id, const char* name) { EXPECT_EQ(SimConnect_MapClientEventToSimEvent(handle_, id, name), S_OK); }
  void subscribe(DWORD id, const char* name) {
    EXPECT_EQ(SimConnect_SubscribeToSystemEvent(handle_, id, name), S_OK);
  }

  // Creates an AI aircraft, lets the simulator finish, and returns its
  // object id from the ObjectAdded event (0 when none came).
  DWORD createAndWait(const char* title, const char* tail, const SIMCONNECT_DATA_INITPOSITION& init) {
    EXPECT_EQ(SimConnect_AICreateNonATCAircraft(handle_, title, tail, init, 104), S_OK);
    // The creation is not finished when the request returns, so the simulator is stepped before
    // the messages are collected.
    simstandin::step(2);
    DWORD id = 0;
    // The caller must have subscribed to ObjectAdded under id 202. Draining also discards the
    // other messages waiting, and if several aircraft were added the last one's id is returned.
    for (const Received& message : drain()) {
      if (message.id() == SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE &&
          message.as<SIMCONNECT_RECV_EVENT>().uEventID == 202) {
        id = message.as<SIMCONNECT_RECV_EVENT>().dwData;
      }
    }
    return id;
  }

 private:
  HANDLE handle_ = nullptr;
};

// Messages of one kind.
inline std::vector<Received> gf_only(const std::vector<Received>& messages, DWORD id) {
  std::vector<Received> result;
  for (const Received& message : messages) {
    if (message.id() == id) {
      result.push_back(message);
    }
  }
  return result;
}

// Heading is fixed at 90 degrees, and the members not set here, such as pitch, bank and airspeed,
// stay zero.
inline SIMCONNECT_DATA_INITPOSITION gf_initAt(double latitude, double longitude, double altitude, bool onGround) {
  SIMCONNECT_DATA_INITPOSITION init{};
  init.Latitude = latitude;
  init.Longitude = longitude;
  init.Altitude = altitude;
  init.Heading = 90.0;
  init.OnGround = onGround ? 1 : 0;
  return init;
}

// Names a case of a parameterised test after its `what` text.
struct NameFromWhat {
  // GoogleTest accepts letters, digits and underscores in such names, so other characters are
  // dropped and the next letter is raised: "no unit, bad name" becomes "NoUnitBadName". Texts that
  // differ just in punctuation or spacing would give the same name, which GoogleTest rejects.
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    std::string name;
    bool upper = true;
    for (const char* c = info.param.what; *c != '\0'; ++c) {
      // The cast matters because std::isalnum is undefined for negative values, which a plain char
      // may hold.
      if (std::isalnum(static_cast<unsigned char>(*c))) {
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        upper = false;
      } else {
        upper = true;
      }
    }
    return name;
  }
};

// Every test starts from the defaults with the stepped clock.
class SimTest : public ::testing::Test {
 protected:
  void SetUp() override { simstandin::reset(); }
  void TearDown() override { simstandin::reset(); }
};

}  // namespace simtest
