// What the simulated simulator does with each request. A request that the
// client library itself would refuse (no connection, no pointer) returns
// E_FAIL; anything the simulator finds wrong is answered with an EXCEPTION
// message tagged with the request's packet id, as the real one does.
#include "sim_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>

namespace simstandin::detail {
namespace {

// Requests by type reach at most 200 km around the user's aircraft.
constexpr DWORD kMaxRadiusMetres = 200000;
// Mean radius of the Earth in metres.
constexpr double kEarthRadiusMetres = 6371008.8;

// Great-circle distance by the haversine formula. Altitude is left out, so two aircraft above each
// other are 0 metres apart.
double lf_distanceMetres(const Position& a, const Position& b) {
  const double lat1 = a.latitude * std::numbers::pi / 180.0;
  const double lat2 = b.latitude * std::numbers::pi / 180.0;
  const double dLat = lat2 - lat1;
  const double dLon = (b.longitude - a.longitude) * std::numbers::pi / 180.0;
  const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
  // Rounding can push h slightly above 1 for points on opposite sides of the globe, where asin
  // would return NaN; hence the cap. One degree of latitude comes out at about 111195 metres.
  return 2.0 * kEarthRadiusMetres * std::asin(std::sqrt(std::min(1.0, h)));
}

// A null or unknown name gives no value, which subscribe turns into a name exception.
std::optional<SystemEvent> lf_systemEvent(const char* name) {
  if (name == nullptr) {
    return std::nullopt;
  }
  if (gf_sameName(name, "Sim")) {
    return SystemEvent::Sim;
  }
  if (gf_sameName(name, "ObjectAdded")) {
    return SystemEvent::ObjectAdded;
  }
  if (gf_sameName(name, "ObjectRemoved")) {
    return SystemEvent::ObjectRemoved;
  }
  if (gf_sameName(name, "Frame")) {
    return SystemEvent::Frame;
  }
  if (gf_sameName(name, "FlightLoaded")) {
    return SystemEvent::FlightLoaded;
  }
  return std::nullopt;
}

// A flight plan the simulator can load is an AceXML document.
bool lf_readableFlightPlan(const char* path) {
  // An empty path, which setFlightPlan passes for a null one, can't be opened and so counts as
  // unreadable.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return false;
  }
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // Both markers must occur somewhere in the text. The XML itself is not parsed.
  return text.find("<SimBase.Document") != std::string::npos && text.find("AceXML") != std::string::npos;
}

}  // namespace

// Counts every attempt, including those refused because the simulator is down or the handle
// pointer is null.
HRESULT World::open(HANDLE* handle, const char* name) {
  ++openAttempts_;
  if (!simulatorUp_ || handle == nullptr) {
    return E_FAIL;
  }
  // Each connection takes the next number. Objects and scheduled work refer to their client by
  // this number, not by a pointer.
  const std::uint32_t number = nextConnection_++;
  Connection& c = connections_[number];
  c.number = number;
  c.name = name == nullptr ? "" : name;

  SIMCONNECT_RECV_OPEN record{};
  record.dwID = SIMCONNECT_RECV_ID_OPEN;
  // The record starts zeroed and the last byte is never written, so a name that is too long is cut
  // but still terminated.
  std::strncpy(record.szApplicationName, appName_.c_str(), sizeof record.szApplicationName - 1);
  record.dwApplicationVersionMajor = appVersion_[0];
  record.dwApplicationVersionMinor = appVersion_[1];
  record.dwApplicationBuildMajor = appVersion_[2];
  record.dwApplicationBuildMinor = appVersion_[3];
  record.dwSimConnectVersionMajor = 11;
  record.dwSimConnectVersionMinor = 0;
  record.dwSimConnectBuildMajor = 62651;
  record.dwSimConnectBuildMinor = 3;
  // The greeting is queued before the caller receives the handle, so it comes ahead of any reply
  // to the client's own requests.
  c.inbox.push_back(gf_message(record));
  *handle = handleOf(number);
  return S_OK;
}

HRESULT World::close(HANDLE handle) {
  Connection* c = connection(handle);
  if (c == nullptr) {
    return E_FAIL;
  }
  const std::uint32_t number = c->number;
  // The simulator takes away what the client created; the other clients
  // see the objects go.
  for (auto& [id, object] : objects_) {
    // Objects already removed are skipped, so their removal isn't announced again. Marking comes
    // before the broadcast, and the connection is erased only after the loop and the clean-up of
    // its work.
    if (object.ownerNumber == number && !object.state.removed) {
      markRemoved(object);
      broadcastAddRemove(SystemEvent::ObjectRemoved, id, number);
    }
  }
  // Creations, removals and flight plan failures still waiting for this client are dropped;
  // otherwise they would fall due for a connection that no longer exists.
  std::erase_if(scheduled_, [&](const ScheduledWork& work) { return work.connection == number; });
  connections_.erase(number);
  return S_OK;
}

// Appends one datum to a definition. The order of the calls fixes the layout: setData walks the
// client's block in the same order.
HRESULT World::addToDataDefinition(HANDLE handle, DWORD defineId, const char* datumName, const char* unitsName,
                                   SIMCONNECT_DATATYPE type) {
  Connection* c = liveConnection(handle);
  if (c == nullptr) {
    return E_FAIL;
  }
  // Taken before the arguments are checked, so that even a refused request has an id its exception
  // can name and lastSentPacketId can return. The other requests follow the same pattern.
  const DWORD packet = nextPacket(*c);
  DatumError error = DatumError::None;
  const std::optional<Datum> datum = gf_makeDatum(datumName, unitsName, type, error);
  if (!datum) {
    // Arguments are numbered from the definition id (1).
    switch (error) {
      case DatumError::BadUnit:
        queueException(*c, SIMCONNECT_EXCEPTION_NAME_UNRECOGNIZED, packet, 3);
        break;
      case DatumError::BadType:
        queueException(*c, SIMCONNECT_EXCEPTION_INVALID_DATA_TYPE, packet, 4);
        break;
      default:
        queueException(*c, SIMCONNECT_EXCEPTION_NAME_UNRECOGNIZED, packet, 2);
        break;
    }
    return S_OK;
  }
  // The first good datum creates the definition. If a client's first datum is refused, the
  // definition id stays unknown. Adding the same variable twice gives two fields.
  c->definitions[defineId].datums.push_back(*datum);
  return S_OK;
}

HRESULT World::clearDataDefinition(HANDLE handle, DWORD defineId) {
  Connection* c = liveConnection(handle);
  if (c == nullptr) {
    return E_FAIL;
  }
  const DWORD packet = nextPacket(*c);
  if (c->definitions.erase(defineId) == 0) {
    queueException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, packet, 1);
    return S_OK;
  }
  // Periodic requests hold only the definition's id, so those that use it must go too or they
  // would point at nothing.
  std::erase_if(c->periodic, [&](const auto& entry) { return entry.second.defineId == defineId; });
  return S_OK;
}

HRESULT World::subscribe(HANDLE handle, DWORD eventId, const char* name) {
  Connection* c = liveConnection(handle);
  if (c == nullptr) {
    return E_FAIL;
  }
  const DWORD packet = nextPacket(*c);
  const std::optional<SystemEvent> event = lf_systemEvent(name);
  if (!event) {
    queueException(*c, SIMCONNECT_EXCEPTION_NAME_UNRECOGNIZED, packet, 2);
    return S_OK;
  }
  // Subscribing again with the same event id replaces the earlier system event.
  c->subscriptions[eventId] = *event;
  if (*event == SystemEvent::Sim) {
    // "Sim" answers the current state at once, then every change.
    queueEvent(*c, eventId, flightRunning_ ? 1 : 0);
  }
  return S_OK;
}

HRESULT World::unsubscribe(HANDLE handle, DWORD eventId) {
  Connection* c = liveConnection(handle);
  if (c == nullptr) {
    return E_FAIL;
  }
  const DWORD packet = nextPacket(*c);
  if (c->subscriptions.erase(eventId) == 0) {
    queueException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, packet, 1);
  }
  return S_OK;
}

HRESULT World::mapClientEvent(HANDLE handle, DWORD eventId, const char* name) {
  Connection* c = liveConnection(handle);
  if (c == nullptr) {
    return E_FAIL;
  }
  const DWORD packet = nextPacket(*c);
  // A null name is looked up as an empty one. The name is checked before the id, so an unknown
  // name with an id already in use reports the name.
  const std::optional<ClientEventKind> kind = gf_clientEventByName(name == nullptr ? "" : name);
  if (!kind) {
    queueException(*c, SIMCONNECT_EXCEPTION_NAME_UNRECOGNIZED, packet, 2);
    return S_OK;
  }
  // An event id can be mapped once per connection; mapping it again is refused even for the same
  // event name, and the first mapping stays.
  if (c->mappedEvents.count(eventId) != 0) {
    queueException(*c, SIMCONNECT_EXCEPTION_EVENT_ID_DUPLICATE, packet, 1);
    return S_OK;
  }
  c->mappedEvents[eventId] = *kind;
  return S_OK;
}

HRESULT World::addToGroup(HANDLE handle, DWORD groupId, DWORD eventId) {
  Connection* c = liveConnection(handle);
  if (c == nullptr) {
    return E_FAIL;
  }
  const DWORD packet = nextPacket(*c);
  // The event must be mapped by mapClientEvent first. The group needs no creation of its own, as
  // its first event brings it into being.
  if (c->mappedEvents.count(eventId) == 0) {
    queueException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, packet, 2);
    return S_OK;
  }
  c->groups[groupId].insert(eventId);
  return S_OK;
}

HRESULT World::setGroupPriority(HANDLE handle, DWORD groupId, DWORD priority) {
  Connection* c = liveConnection(handle);
  if (c == nullptr) {
    return E_FAIL;
  }
  const DWORD packet = nextPacket(*c);
  // A group exists only once addToGroup has put an event in it, so setting the priority earlier is
  // refused.
  if (c->groups.count(groupId) == 0) {
    queueException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, packet, 1);
    return S_OK;
  }
  c->groupPriorities[groupId] = priority;
  return S_OK;
}

// Checks the definition, then the object, then the period, and reports only the first failure. The
// exception's last argument is the position of the bad parameter, counted from the definition or
// object id as SimConnect clients see it after the handle.
HRESULT World::requestData(HANDLE handle, DWORD requestId, DWORD defineId, DWORD objectId,
                           SIMCONNECT_PERIOD period) {
  Connection* c = liveConnection(handle);
  if (c == nullptr) {
    return E_FAIL;
  }
  const DWORD packet = nextPacket(*c);
  const auto definition = c->definitions.find(defineId);
  if (definition == c->definitions.end()) {
    queueException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, packet, 2);
    return S_OK;
  }
  const SimObject* object = findObject(objectId);
  if (object == nullptr) {
    queueException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, packet, 3);
    return S_OK;
  }
  switch (period) {
    case SIMCONNECT_PERIOD_NEVER:
      // Cancelling an id with no running request is no error, but the call still needs a known
      // definition and object.
      c->periodic.erase(requestId);
      break;
    case SIMCONNECT_PERIOD_ONCE:
      // A single request also ends a periodic one with the same request id. Its reply is built and
      // queued at once from the object's present state, numbered 1 of 1.
      c->periodic.erase(requestId);
      c->inbox.push_back(
          dataMessage(SIMCONNECT_RECV_ID_SIMOBJECT_DATA, requestId, *object, defineId, definition->second, 1, 1));
      break;
    case SIMCONNECT_PERIOD_VISUAL_FRAME:
    case SIMCONNECT_PERIOD_SIM_FRAME:
    case SIMCONNECT_PERIOD_SECOND:
      // The same request id replaces the earlier request. The first reply
      // comes with the next frame or the next whole simulator second.
      c->periodic[requestId] = PeriodicRequest{requestId, defineId, objectId, period};
      break;
    default:
      // The stored requests are untouched here, so an earlier periodic request with this id keeps
      // running.
      queueException(*c, SIMCONNECT_EXCEPTION_INVALID_ENUM, packet, 4);
      break;
  }
  return S_OK;
}

HRESULT World::requestDataByType(HANDLE handle, DWORD requestId, DWORD defineId, DWORD radiusMetres,
                                 SIMCONNECT_SIMOBJECT_TYPE type) {
  Connection* c = liveConnection(handle);
  if (c == nullptr) {
    return E_FAIL;
  }
  const DWORD packet = nextPacket(*c);
  const auto definition = c->definitions.find(defineId);
  if (definition == c->definitions.end()) {
    queueException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, packet, 2);
    return S_OK;
  }
  // The limit itself is allowed: 200000 passes and 200001 is refused.
  if (radiusMetres > kMaxRadiusMetres) {
    queueException(*c, SIMCONNECT_EXCEPTION_OUT_OF_BOUNDS, packet, 3);
    return S_OK;
  }
  // Matches are collected before any message is built, because each message must carry the total.
  std::vector<const SimObject*> found;
  switch (type) {
    case SIMCONNECT_SIMOBJECT_TYPE_USER:
      found.push_back(&userObject_);
      break;
    case SIMCONNECT_SIMOBJECT_TYPE_ALL:
    case SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT:
      // Everything here is an aircraft, the user's included; a radius of 0
      // asks for the user's aircraft alone.
      found.push_back(&userObject_);
      for (const auto& [id, object] : objects_) {
        // Without the test for 0, an object at exactly the user's position would be found, since
        // its distance is 0.
        if (radiusMetres > 0 && !object.state.removed &&
            lf_distanceMetres(userObject_.state.position, object.state.position) <= radiusMetres) {
          found.push_back(&object);
        }
      }
      break;
    // These types are valid but match nothing, so the client receives neither data nor an
    // exception.
    case SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER:
    case SIMCONNECT_SIMOBJECT_TYPE_BOAT:
    case SIMCONNECT_SIMOBJECT_TYPE_GROUND:
      break;
    default:
      queueException(*c, SIMCONNECT_EXCEPTION_INVALID_ENUM, packet, 4);
      return S_OK;
  }
  // With the user and two others in range, three messages go out, numbered 1 of 3 to 3 of 3.
  const auto outOf = static_cast<DWORD>(found.size());
  for (DWORD i = 0; i < outOf; ++i) {
    c->inbox.push_back(dataMessage(SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE, requestId, *found[i], defineId,
                                   definition->second, i + 1, outOf));
  }
  return S_OK;
}

HRESULT World::setData(HANDLE handle, DWORD defineId, DWORD objectId, DWORD arrayCount, DWORD unitSize,
                       const void* data) {
  Connection* c = liveConnection(handle);
  // Null data is refused before a packet id is taken, so lastSentPacketId still gives the previous
  // request.
  if (c == nullptr || data == nullptr) {
    return E_FAIL;
  }
  const DWORD packet = nextPacket(*c);
  const auto definition = c->definitions.find(defineId);
  if (definition == c->definitions.end()) {
    queueException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, packet, 1);
    return S_OK;
  }
  SimObject* object = findObject(objectId);
  if (object == nullptr) {
    queueException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, packet, 2);
    return S_OK;
  }
  // Both 0 and 1 mean a single block.
  if (arrayCount > 1) {
    queueException(*c, SIMCONNECT_EXCEPTION_INVALID_ARRAY, packet, 4);
    return S_OK;
  }
  std::size_t size = 0;
  bool variable = false;
  bool touchesPosition = false;
  // The definition is measured in full before anything is written, so a block of the wrong size
  // leaves the object unchanged. A datum size of 0 marks a field of variable length, which can't
  // be set this way.
  for (const Datum& datum : definition->second.datums) {
    size += datum.size;
    variable = variable || datum.size == 0;
    touchesPosition = touchesPosition || gf_isPositionVar(datum.var);
  }
  // The sizes must match exactly: three datums of 8 bytes need a unit size of 24.
  if (variable || size != unitSize) {
    queueException(*c, SIMCONNECT_EXCEPTION_INVALID_DATA_SIZE, packet, 5);
    return S_OK;
  }
  const auto* in = static_cast<const unsigned char*>(data);
  for (const Datum& datum : definition->second.datums) {
    // Text and read-only fields are skipped without an exception. The pointer still moves past
    // them below, or every later field would be read from the wrong place.
    if (!datum.text && gf_isWritable(datum.var)) {
      writeNumber(*object, datum.var, datum.index, gf_fromClientUnit(datum, gf_unpackNumber(datum, in)));
    }
    in += datum.size;
  }
  // One history entry for the block, however many position fields it holds, taken when all of them
  // are written.
  if (touchesPosition) {
    recordPosition(*object);
  }
  return S_OK;
}

HRESULT World::transmitClientEvent(HANDLE handle, DWORD objectId, DWORD eventId, DWORD data) {
  Connection* c = liveConnection(handle);
  if (c == nullptr) {
    return E_FAIL;
  }
  const DWORD packet = nextPacket(*c);
  // Clients send their own event ids, so the id is first turned into the event it was mapped to.
  // This check precedes the object look-up; if both are unknown, only the event is reported.
  const auto mapped = c->mappedEvents.find(eventId);
  if (mapped == c->mappedEvents.end()) {
    queueException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, packet, 2);
    return S_OK;
  }
  SimObject* object = findObject(objectId);
  if (object == nullptr) {
    queueException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, packet, 1);
    return S_OK;
  }
  applyEvent(*object, mapped->second, data);
  // Recorded under the event's name, because the id means something only within this connection.
  recordEvent(*object, gf_clientEventName(mapped->second), data);
  return S_OK;
}

// Creates nothing yet: the request is stored as work for a later frame, with copies of the texts
// so the caller's pointers need not outlive the call. The title is not checked against anything
// here.
HRESULT World::createNonAtcAircraft(HANDLE handle, const char* title, const char* tail,
                                    const SIMCONNECT_DATA_INITPOSITION& init, DWORD requestId) {
  Connection* c = liveConnection(handle);
  if (c == nullptr || title == nullptr) {
    return E_FAIL;
  }
  ScheduledWork work;
  work.kind = ScheduledWork::Kind::Create;
  work.packet = nextPacket(*c);
  // At frame 100 with a delay of 3, the work is due at frame 103.
  work.dueFrame = frame_ + createDelay_;
  work.connection = c->number;
  work.requestId = requestId;
  work.title = title;
  work.atcId = tail == nullptr ? "" : tail;
  work.init = init;
  schedule(std::move(work));
  return S_OK;
}

HRESULT World::removeObject(HANDLE handle, DWORD objectId, DWORD requestId) {
  Connection* c = liveConnection(handle);
  if (c == nullptr) {
    return E_FAIL;
  }
  const DWORD packet = nextPacket(*c);
  // The user's aircraft is treated as an unknown object, so it can't be removed.
  SimObject* object = isUser(objectId) ? nullptr : findObject(objectId);
  // Only the creator can remove an object.
  if (object == nullptr || object->ownerNumber != c->number) {
    queueException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, packet, 1);
    return S_OK;
  }
  // A repeated removal is accepted without scheduling more work; the request id of the first one
  // stays in force.
  if (object->removalPending) {
    return S_OK;
  }
  // The object can still be found, read and changed until the scheduled removal marks it as
  // removed.
  object->removalPending = true;
  ScheduledWork work;
  work.kind = ScheduledWork::Kind::Remove;
  work.packet = packet;
  work.dueFrame = frame_ + removeDelay_;
  work.connection = c->number;
  work.requestId = requestId;
  work.objectId = objectId;
  schedule(std::move(work));
  return S_OK;
}

HRESULT World::releaseControl(HANDLE handle, DWORD objectId, DWORD requestId) {
  Connection* c = liveConnection(handle);
  if (c == nullptr) {
    return E_FAIL;
  }
  const DWORD packet = nextPacket(*c);
  // The user's aircraft exists but can't be released, so it gets a different exception from an
  // unknown object. Unlike removal, release doesn't ask who created the object.
  if (isUser(objectId)) {
    queueException(*c, SIMCONNECT_EXCEPTION_OPERATION_INVALID_FOR_OBJECT_TYPE, packet, 1);
    return S_OK;
  }
  SimObject* object = findObject(objectId);
  if (object == nullptr) {
    queueException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, packet, 1);
    return S_OK;
  }
  object->state.released = true;
  // The request id is kept as the event's data, which ties the history entry to the call.
  recordEvent(*object, "AIReleaseControl", requestId);
  return S_OK;
}

HRESULT World::setFlightPlan(HANDLE handle, DWORD objectId, const char* path, DWORD requestId) {
  (void)requestId;
  Connection* c = liveConnection(handle);
  if (c == nullptr) {
    return E_FAIL;
  }
  const DWORD packet = nextPacket(*c);
  SimObject* object = isUser(objectId) ? nullptr : findObject(objectId);
  if (object == nullptr) {
    queueException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, packet, 1);
    return S_OK;
  }
  const std::string file = path == nullptr ? "" : path;
  // The path is recorded before the file is checked, so failed plans appear in the history as
  // well.
  object->state.flightPlans.push_back(file);
  if (!lf_readableFlightPlan(file.c_str())) {
    // The simulator loads the plan on its own time and reports a failure a
    // frame later.
    ScheduledWork work;
    work.kind = ScheduledWork::Kind::FlightPlanFailed;
    // The failure reaches the client after this call has returned S_OK; the packet id links the
    // two. A readable plan queues no work here.
    work.packet = packet;
    work.dueFrame = frame_ + 1;
    work.connection = c->number;
    schedule(std::move(work));
  }
  return S_OK;
}

HRESULT World::lastSentPacketId(HANDLE handle, DWORD* packet) {
  // Takes no packet id of its own, so asking repeatedly gives the same answer until the next
  // request.
  Connection* c = liveConnection(handle);
  if (c == nullptr || packet == nullptr) {
    return E_FAIL;
  }
  *packet = c->lastPacket;
  return S_OK;
}

}  // namespace simstandin::detail
