// Messages of the simulator, built from the SimConnect structures the way
// the dispatch tests build them.
#include <windows.h>

#include <SimConnect.h>

#include <cstring>

#include "world/sim_data.h"
#include "seeds.h"

namespace hcy::fuzz::seeds {

namespace {

// Takes the message by value, fills in the three header fields on that copy and returns its raw
// bytes, zeros included. The caller's structure stays as it was and can be used for the next seed.
// dwSize covers the whole structure, so when messages are strung together the next one starts
// dwSize bytes further on.
template <typename Message>
std::string lf_bytes(Message message, DWORD id) {
  message.dwSize = sizeof message;
  message.dwVersion = 4;
  message.dwID = id;
  return std::string(reinterpret_cast<const char*>(&message), sizeof message);
}

// A SIMOBJECT_DATA(_BYTYPE) message of `request` with `block` as its data.
template <typename Header, typename Block>
std::string lf_data(DWORD id, DWORD request, DWORD objectId, const Block& block) {
  Header header{};
  // The header structure ends in a DWORD that only marks where the data begin, so the block starts
  // 4 bytes before its end. The structure has 44 bytes, which puts the block at 40, and an 8-byte
  // block makes a message of 48.
  const std::size_t offset = sizeof(Header) - sizeof(DWORD);
  std::string bytes(offset + sizeof block, '\0');
  header.dwSize = static_cast<DWORD>(bytes.size());
  header.dwVersion = 4;
  header.dwID = id;
  header.dwRequestID = request;
  header.dwObjectID = objectId;
  header.dwDefineCount = 1;
  // Copies only up to the offset, so the marker DWORD is left out and the block takes its place.
  std::memcpy(bytes.data(), &header, offset);
  std::memcpy(bytes.data() + offset, &block, sizeof block);
  return bytes;
}

// Like lf_data, but for text of varying length: the characters and one closing zero follow the
// header directly. A20N thus gives 40 + 4 + 1 = 45 bytes, and dwSize is set only once that length
// is known.
std::string lf_text(DWORD request, const std::string& text) {
  SIMCONNECT_RECV_SIMOBJECT_DATA header{};
  const std::size_t offset = sizeof header - sizeof(DWORD);
  std::string bytes(offset, '\0');
  bytes += text;
  bytes.push_back('\0');
  header.dwSize = static_cast<DWORD>(bytes.size());
  header.dwVersion = 4;
  header.dwID = SIMCONNECT_RECV_ID_SIMOBJECT_DATA;
  header.dwRequestID = request;
  header.dwObjectID = 1;
  std::memcpy(bytes.data(), &header, offset);
  return bytes;
}

}  // namespace

// A seed is one message or several joined end to end, in the order in which they are to be read.
void simSeeds() {
  SIMCONNECT_RECV_OPEN open{};
  std::strcpy(open.szApplicationName, "KittyHawk");
  open.dwApplicationVersionMajor = 11;
  seed("sim_dispatch", "open-2020", lf_bytes(open, SIMCONNECT_RECV_ID_OPEN));
  // The shorter name overwrites only the start of the buffer: after its closing zero the k of the
  // first name remains. The version number set above stays too.
  std::strcpy(open.szApplicationName, "SunRise");
  seed("sim_dispatch", "open-2024", lf_bytes(open, SIMCONNECT_RECV_ID_OPEN));

  SIMCONNECT_RECV_EXCEPTION exception{};
  exception.dwException = SIMCONNECT_EXCEPTION_CREATE_OBJECT_FAILED;
  exception.dwSendID = 8;
  seed("sim_dispatch", "create-failed", lf_bytes(exception, SIMCONNECT_RECV_ID_EXCEPTION));

  UserSimData user;
  user.latitude = 52.3105;
  user.longitude = 4.7683;
  user.altitude = 12.0;
  user.zuluYear = 2025;
  user.zuluDayOfYear = 100;
  // Seconds since midnight: 12 * 3600 is noon.
  user.zuluTime = 43200;
  const std::string userBlock =
      lf_data<SIMCONNECT_RECV_SIMOBJECT_DATA>(SIMCONNECT_RECV_ID_SIMOBJECT_DATA, kReqUserBlock, 1, user);
  // Same block with only the latitude changed. From 52.3105 to 40.0 is 12.3105 degrees, some 739
  // nautical miles between two messages.
  UserSimData far = user;
  far.latitude = 40.0;
  seed("sim_dispatch", "user-teleport",
       userBlock + lf_data<SIMCONNECT_RECV_SIMOBJECT_DATA>(SIMCONNECT_RECV_ID_SIMOBJECT_DATA, kReqUserBlock, 1, far));
  // The type sets the size of the data, as lf_data copies sizeof block: 8 bytes here, where a
  // plain int would give 4.
  const std::int64_t onGround = 1;
  seed("sim_dispatch", "on-ground",
       userBlock +
           lf_data<SIMCONNECT_RECV_SIMOBJECT_DATA>(SIMCONNECT_RECV_ID_SIMOBJECT_DATA, kReqUserOnGround, 1, onGround));
  seed("sim_dispatch", "title", lf_text(kReqUserTitle, "Asobo A320 Neo KLM") + lf_text(kReqUserModel, "A20N"));

  SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE added{};
  added.uEventID = kSysObjectAdded;
  // The same 77 is the object id of the data message below, which ties the added object to its
  // data.
  added.dwData = 77;
  added.eObjType = SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT;
  AroundUserData around{};
  std::strcpy(around.atcId, "DLH4");
  around.altitudeAboveGround = 100.0;
  seed("sim_dispatch", "identify",
       lf_bytes(added, SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE) +
           lf_data<SIMCONNECT_RECV_SIMOBJECT_DATA_BYTYPE>(SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE, kReqAroundUser, 77,
                                                          around));
  // Reuses the block with its height of 100, but for object 78 and without a message before it
  // that adds the object.
  std::strcpy(around.atcId, "BAW12");
  seed("sim_dispatch", "ground-data",
       lf_data<SIMCONNECT_RECV_SIMOBJECT_DATA_BYTYPE>(SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE, kReqAroundUser, 78,
                                                      around));
  StaticValuesData values{};
  values.staticCgToGround = 2.5;
  seed("sim_dispatch", "static-cg",
       lf_data<SIMCONNECT_RECV_SIMOBJECT_DATA>(SIMCONNECT_RECV_ID_SIMOBJECT_DATA, kReqStaticCg, 80, values));
  SIMCONNECT_RECV_EVENT event{};
  event.uEventID = kSysSim;
  event.dwData = 1;
  SIMCONNECT_RECV_EVENT_FRAME frame{};
  frame.fFrameRate = 30.0F;
  // The quit message is the bare base structure and comes last, so the other two are read before
  // it.
  seed("sim_dispatch", "events",
       lf_bytes(event, SIMCONNECT_RECV_ID_EVENT) + lf_bytes(frame, SIMCONNECT_RECV_ID_EVENT_FRAME) +
           lf_bytes(SIMCONNECT_RECV{}, SIMCONNECT_RECV_ID_QUIT));
}

}  // namespace hcy::fuzz::seeds
