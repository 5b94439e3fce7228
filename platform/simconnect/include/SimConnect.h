// The SimConnect client interface as Halcyra uses it, for builds without the
// Flight Simulator SDK. Names, numeric values, record layouts and signatures
// follow the SDK's documentation; the program includes this header exactly as
// it would include the SDK's own. Behind it sits the simulated simulator of
// platform/simconnect/src (see simconnect_standin.h for its controls).
//
// Every call returns an HRESULT: S_OK when the request was handed to the
// simulator, E_FAIL when it could not be (no connection, the simulator gone).
// Problems the simulator finds with a request arrive later as an EXCEPTION
// message through SimConnect_CallDispatch, tagged with the request's packet id.
//
// Like the SDK's header, this one does not include <windows.h>: the includer
// includes it first.
#pragma once

// ---------------------------------------------------------------------------
// Identifiers chosen by the client and by the simulator (all 32-bit words).

typedef DWORD SIMCONNECT_OBJECT_ID;
typedef DWORD SIMCONNECT_DATA_DEFINITION_ID;
typedef DWORD SIMCONNECT_DATA_REQUEST_ID;
typedef DWORD SIMCONNECT_CLIENT_EVENT_ID;
typedef DWORD SIMCONNECT_NOTIFICATION_GROUP_ID;

// "No value" for optional ids, such as the datum id of a definition entry.
static const DWORD SIMCONNECT_UNUSED = 0xFFFFFFFFu;
// Stands for the user's aircraft wherever an object id is expected.
static const DWORD SIMCONNECT_OBJECT_ID_USER = 0;

// Priorities of notification groups: a smaller number is served first.
static const DWORD SIMCONNECT_GROUP_PRIORITY_HIGHEST = 1;
static const DWORD SIMCONNECT_GROUP_PRIORITY_HIGHEST_MASKABLE = 10000000;
static const DWORD SIMCONNECT_GROUP_PRIORITY_STANDARD = 1900000000;
static const DWORD SIMCONNECT_GROUP_PRIORITY_DEFAULT = 2000000000;
static const DWORD SIMCONNECT_GROUP_PRIORITY_LOWEST = 4000000000u;

// ---------------------------------------------------------------------------
// Enumerations.

// Kind of a message handed to the dispatch procedure (SIMCONNECT_RECV::dwID).
enum SIMCONNECT_RECV_ID {
  SIMCONNECT_RECV_ID_NULL = 0,
  SIMCONNECT_RECV_ID_EXCEPTION = 1,
  SIMCONNECT_RECV_ID_OPEN = 2,
  SIMCONNECT_RECV_ID_QUIT = 3,
  SIMCONNECT_RECV_ID_EVENT = 4,
  SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE = 5,
  SIMCONNECT_RECV_ID_EVENT_FILENAME = 6,
  SIMCONNECT_RECV_ID_EVENT_FRAME = 7,
  SIMCONNECT_RECV_ID_SIMOBJECT_DATA = 8,
  SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE = 9,
  SIMCONNECT_RECV_ID_WEATHER_OBSERVATION = 10,
  SIMCONNECT_RECV_ID_CLOUD_STATE = 11,
  SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID = 12,
  SIMCONNECT_RECV_ID_RESERVED_KEY = 13,
  SIMCONNECT_RECV_ID_CUSTOM_ACTION = 14,
  SIMCONNECT_RECV_ID_SYSTEM_STATE = 15,
  SIMCONNECT_RECV_ID_CLIENT_DATA = 16,
  SIMCONNECT_RECV_ID_EVENT_WEATHER_MODE = 17,
  SIMCONNECT_RECV_ID_AIRPORT_LIST = 18,
  SIMCONNECT_RECV_ID_VOR_LIST = 19,
  SIMCONNECT_RECV_ID_NDB_LIST = 20,
  SIMCONNECT_RECV_ID_WAYPOINT_LIST = 21,
  SIMCONNECT_RECV_ID_EVENT_MULTIPLAYER_SERVER_STARTED = 22,
  SIMCONNECT_RECV_ID_EVENT_MULTIPLAYER_CLIENT_STARTED = 23,
  SIMCONNECT_RECV_ID_EVENT_MULTIPLAYER_SESSION_ENDED = 24,
  SIMCONNECT_RECV_ID_EVENT_RACE_END = 25,
  SIMCONNECT_RECV_ID_EVENT_RACE_LAP = 26,
  // The SDK declares PICK only for its experimental interface, and the ids
  // after it count on from there: by default 27 is EVENT_EX1.
#ifdef ENABLE_SIMCONNECT_EXPERIMENTAL
  SIMCONNECT_RECV_ID_PICK,
#endif
  SIMCONNECT_RECV_ID_EVENT_EX1,
};

// How the simulator hands over one datum of a data definition.
enum SIMCONNECT_DATATYPE {
  SIMCONNECT_DATATYPE_INVALID = 0,
  SIMCONNECT_DATATYPE_INT32 = 1,       // 32-bit integer
  SIMCONNECT_DATATYPE_INT64 = 2,       // 64-bit signed integer
  SIMCONNECT_DATATYPE_FLOAT32 = 3,     // float
  SIMCONNECT_DATATYPE_FLOAT64 = 4,     // double
  SIMCONNECT_DATATYPE_STRING8 = 5,     // fixed-size character fields: the text
  SIMCONNECT_DATATYPE_STRING32 = 6,    // fills the field, zero-padded, and is
  SIMCONNECT_DATATYPE_STRING64 = 7,    // not terminated when it is as long as
  SIMCONNECT_DATATYPE_STRING128 = 8,   // the field
  SIMCONNECT_DATATYPE_STRING256 = 9,
  SIMCONNECT_DATATYPE_STRING260 = 10,
  SIMCONNECT_DATATYPE_STRINGV = 11,    // variable length, zero-terminated
  SIMCONNECT_DATATYPE_INITPOSITION = 12,
  SIMCONNECT_DATATYPE_MARKERSTATE = 13,
  SIMCONNECT_DATATYPE_WAYPOINT = 14,
  SIMCONNECT_DATATYPE_LATLONALT = 15,
  SIMCONNECT_DATATYPE_XYZ = 16,
};

// Error codes of an EXCEPTION message (SIMCONNECT_RECV_EXCEPTION::dwException).
enum SIMCONNECT_EXCEPTION {
  SIMCONNECT_EXCEPTION_NONE = 0,
  SIMCONNECT_EXCEPTION_ERROR = 1,
  SIMCONNECT_EXCEPTION_SIZE_MISMATCH = 2,
  SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID = 3,
  SIMCONNECT_EXCEPTION_UNOPENED = 4,
  SIMCONNECT_EXCEPTION_VERSION_MISMATCH = 5,
  SIMCONNECT_EXCEPTION_TOO_MANY_GROUPS = 6,
  SIMCONNECT_EXCEPTION_NAME_UNRECOGNIZED = 7,
  SIMCONNECT_EXCEPTION_TOO_MANY_EVENT_NAMES = 8,
  SIMCONNECT_EXCEPTION_EVENT_ID_DUPLICATE = 9,
  SIMCONNECT_EXCEPTION_TOO_MANY_MAPS = 10,
  SIMCONNECT_EXCEPTION_TOO_MANY_OBJECTS = 11,
  SIMCONNECT_EXCEPTION_TOO_MANY_REQUESTS = 12,
  SIMCONNECT_EXCEPTION_WEATHER_INVALID_PORT = 13,
  SIMCONNECT_EXCEPTION_WEATHER_INVALID_METAR = 14,
  SIMCONNECT_EXCEPTION_WEATHER_UNABLE_TO_GET_OBSERVATION = 15,
  SIMCONNECT_EXCEPTION_WEATHER_UNABLE_TO_CREATE_STATION = 16,
  SIMCONNECT_EXCEPTION_WEATHER_UNABLE_TO_REMOVE_STATION = 17,
  SIMCONNECT_EXCEPTION_INVALID_DATA_TYPE = 18,
  SIMCONNECT_EXCEPTION_INVALID_DATA_SIZE = 19,
  SIMCONNECT_EXCEPTION_DATA_ERROR = 20,
  SIMCONNECT_EXCEPTION_INVALID_ARRAY = 21,
  SIMCONNECT_EXCEPTION_CREATE_OBJECT_FAILED = 22,
  SIMCONNECT_EXCEPTION_LOAD_FLIGHTPLAN_FAILED = 23,
  SIMCONNECT_EXCEPTION_OPERATION_INVALID_FOR_OBJECT_TYPE = 24,
  SIMCONNECT_EXCEPTION_ILLEGAL_OPERATION = 25,
  SIMCONNECT_EXCEPTION_ALREADY_SUBSCRIBED = 26,
  SIMCONNECT_EXCEPTION_INVALID_ENUM = 27,
  SIMCONNECT_EXCEPTION_DEFINITION_ERROR = 28,
  SIMCONNECT_EXCEPTION_DUPLICATE_ID = 29,
  SIMCONNECT_EXCEPTION_DATUM_ID = 30,
  SIMCONNECT_EXCEPTION_OUT_OF_BOUNDS = 31,
};

// How often requested data is sent.
enum SIMCONNECT_PERIOD {
  SIMCONNECT_PERIOD_NEVER = 0,         // stops an earlier request of the same id
  SIMCONNECT_PERIOD_ONCE = 1,
  SIMCONNECT_PERIOD_VISUAL_FRAME = 2,
  SIMCONNECT_PERIOD_SIM_FRAME = 3,
  SIMCONNECT_PERIOD_SECOND = 4,
};

// Kinds of simulation objects, for requests by type and add/remove events.
enum SIMCONNECT_SIMOBJECT_TYPE {
  SIMCONNECT_SIMOBJECT_TYPE_USER = 0,
  SIMCONNECT_SIMOBJECT_TYPE_ALL = 1,
  SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT = 2,
  SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER = 3,
  SIMCONNECT_SIMOBJECT_TYPE_BOAT = 4,
  SIMCONNECT_SIMOBJECT_TYPE_GROUND = 5,
};

// Flags of SimConnect_RequestDataOnSimObject.
typedef DWORD SIMCONNECT_DATA_REQUEST_FLAG;
static const DWORD SIMCONNECT_DATA_REQUEST_FLAG_DEFAULT = 0x00000000;
static const DWORD SIMCONNECT_DATA_REQUEST_FLAG_CHANGED = 0x00000001;  // only when a value changed
static const DWORD SIMCONNECT_DATA_REQUEST_FLAG_TAGGED = 0x00000002;   // datum id before each value

// Flags of SimConnect_SetDataOnSimObject.
typedef DWORD SIMCONNECT_DATA_SET_FLAG;
static const DWORD SIMCONNECT_DATA_SET_FLAG_DEFAULT = 0x00000000;
static const DWORD SIMCONNECT_DATA_SET_FLAG_TAGGED = 0x00000001;

// Flags of SimConnect_TransmitClientEvent.
typedef DWORD SIMCONNECT_EVENT_FLAG;
static const DWORD SIMCONNECT_EVENT_FLAG_DEFAULT = 0x00000000;
static const DWORD SIMCONNECT_EVENT_FLAG_FAST_REPEAT_TIMER = 0x00000001;
static const DWORD SIMCONNECT_EVENT_FLAG_SLOW_REPEAT_TIMER = 0x00000002;
static const DWORD SIMCONNECT_EVENT_FLAG_GROUPID_IS_PRIORITY = 0x00000010;  // the group argument is a priority

// ---------------------------------------------------------------------------
// Records. The simulator packs them without padding, so field offsets and the
// data that follows SIMCONNECT_RECV_SIMOBJECT_DATA::dwData are exactly those
// of the wire format.

#pragma pack(push, 1)

// Start of every message: its total size in bytes, the server's version and
// the kind (one of SIMCONNECT_RECV_ID).
struct SIMCONNECT_RECV {
  DWORD dwSize;
  DWORD dwVersion;
  DWORD dwID;
};

// A request failed. dwSendID is the packet id of the failed call (see
// SimConnect_GetLastSentPacketID); dwIndex the 1-based number of the argument
// at fault.
struct SIMCONNECT_RECV_EXCEPTION : public SIMCONNECT_RECV {
  enum : DWORD { UNKNOWN_SENDID = 0, UNKNOWN_INDEX = 0xFFFFFFFFu };
  DWORD dwException;
  DWORD dwSendID;
  DWORD dwIndex;
};

// First message of every connection: who the simulator is.
struct SIMCONNECT_RECV_OPEN : public SIMCONNECT_RECV {
  char szApplicationName[256];
  DWORD dwApplicationVersionMajor;
  DWORD dwApplicationVersionMinor;
  DWORD dwApplicationBuildMajor;
  DWORD dwApplicationBuildMinor;
  DWORD dwSimConnectVersionMajor;
  DWORD dwSimConnectVersionMinor;
  DWORD dwSimConnectBuildMajor;
  DWORD dwSimConnectBuildMinor;
  DWORD dwReserved1;
  DWORD dwReserved2;
};

// The simulator is shutting down; the connection is dead afterwards.
struct SIMCONNECT_RECV_QUIT : public SIMCONNECT_RECV {};

// A client or system event. uEventID is the client's own id for the event.
struct SIMCONNECT_RECV_EVENT : public SIMCONNECT_RECV {
  enum : DWORD { UNKNOWN_GROUP = 0xFFFFFFFFu };
  DWORD uGroupID;
  DWORD uEventID;
  DWORD dwData;
};

// System events "ObjectAdded" and "ObjectRemoved": dwData is the object id.
struct SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE : public SIMCONNECT_RECV_EVENT {
  SIMCONNECT_SIMOBJECT_TYPE eObjType;
};

// System events that name a file, such as "FlightLoaded".
struct SIMCONNECT_RECV_EVENT_FILENAME : public SIMCONNECT_RECV_EVENT {
  char szFileName[MAX_PATH];
  DWORD dwFlags;
};

// System event "Frame": sent once per simulator frame.
struct SIMCONNECT_RECV_EVENT_FRAME : public SIMCONNECT_RECV_EVENT {
  float fFrameRate;
  float fSimSpeed;
};

// Data of one object for a request. The packed data of the definition starts
// at dwData; dwSize covers it. dwentrynumber of dwoutof (both from 1) number
// the objects of one reply to a request by type.
struct SIMCONNECT_RECV_SIMOBJECT_DATA : public SIMCONNECT_RECV {
  DWORD dwRequestID;
  DWORD dwObjectID;
  DWORD dwDefineID;
  DWORD dwFlags;
  DWORD dwentrynumber;
  DWORD dwoutof;
  DWORD dwDefineCount;
  DWORD dwData;
};

// Reply to SimConnect_RequestDataOnSimObjectType, one message per object.
struct SIMCONNECT_RECV_SIMOBJECT_DATA_BYTYPE : public SIMCONNECT_RECV_SIMOBJECT_DATA {};

// The object id the simulator gave to a created object.
struct SIMCONNECT_RECV_ASSIGNED_OBJECT_ID : public SIMCONNECT_RECV {
  DWORD dwRequestID;
  DWORD dwObjectID;
};

// Where a new object is placed: degrees, feet, degrees; OnGround 1 puts it on
// the ground whatever the altitude; Airspeed in knots.
struct SIMCONNECT_DATA_INITPOSITION {
  double Latitude;
  double Longitude;
  double Altitude;
  double Pitch;
  double Bank;
  double Heading;
  DWORD OnGround;
  DWORD Airspeed;
};

#pragma pack(pop)

// The client's procedure that receives each message inside
// SimConnect_CallDispatch. cbData is the message's size in bytes.
typedef void(CALLBACK* DispatchProc)(SIMCONNECT_RECV* pData, DWORD cbData, void* pContext);

// ---------------------------------------------------------------------------
// Functions.

extern "C" {

// Opens a connection named szName. Fails while the simulator does not run.
// The OPEN message is the first one the dispatch delivers.
HRESULT SimConnect_Open(HANDLE* phSimConnect, LPCSTR szName, HWND hWnd, DWORD UserEventWin32, HANDLE hEventHandle,
                        DWORD ConfigIndex);

// Closes the connection; the simulator removes the objects it created.
HRESULT SimConnect_Close(HANDLE hSimConnect);

// Hands waiting messages to pfcnDispatch, on the calling thread.
HRESULT SimConnect_CallDispatch(HANDLE hSimConnect, DispatchProc pfcnDispatch, void* pContext);

// Appends one datum (a simulation variable in a unit, as a data type) to a
// data definition; the data of a definition is packed in the order of its
// datums.
HRESULT SimConnect_AddToDataDefinition(HANDLE hSimConnect, SIMCONNECT_DATA_DEFINITION_ID DefineID,
                                       const char* DatumName, const char* UnitsName,
                                       SIMCONNECT_DATATYPE DatumType = SIMCONNECT_DATATYPE_FLOAT64,
                                       float fEpsilon = 0, DWORD DatumID = SIMCONNECT_UNUSED);

HRESULT SimConnect_ClearDataDefinition(HANDLE hSimConnect, SIMCONNECT_DATA_DEFINITION_ID DefineID);

// Subscribes EventID to a system event by name ("Sim", "Frame", ...).
HRESULT SimConnect_SubscribeToSystemEvent(HANDLE hSimConnect, SIMCONNECT_CLIENT_EVENT_ID EventID,
                                          const char* SystemEventName);

HRESULT SimConnect_UnsubscribeFromSystemEvent(HANDLE hSimConnect, SIMCONNECT_CLIENT_EVENT_ID EventID);

// Gives the client event id EventID the meaning of a simulator event by name.
HRESULT SimConnect_MapClientEventToSimEvent(HANDLE hSimConnect, SIMCONNECT_CLIENT_EVENT_ID EventID,
                                            const char* EventName = "");

HRESULT SimConnect_AddClientEventToNotificationGroup(HANDLE hSimConnect, SIMCONNECT_NOTIFICATION_GROUP_ID GroupID,
                                                     SIMCONNECT_CLIENT_EVENT_ID EventID, BOOL bMaskable = FALSE);

HRESULT SimConnect_SetNotificationGroupPriority(HANDLE hSimConnect, SIMCONNECT_NOTIFICATION_GROUP_ID GroupID,
                                                DWORD uPriority);

// Asks for the data of a definition on one object, once or periodically. A
// new request with the same RequestID replaces the old one.
HRESULT SimConnect_RequestDataOnSimObject(HANDLE hSimConnect, SIMCONNECT_DATA_REQUEST_ID RequestID,
                                          SIMCONNECT_DATA_DEFINITION_ID DefineID, SIMCONNECT_OBJECT_ID ObjectID,
                                          SIMCONNECT_PERIOD Period,
                                          SIMCONNECT_DATA_REQUEST_FLAG Flags = 0, DWORD origin = 0,
                                          DWORD interval = 0, DWORD limit = 0);

// Asks once for the data of a definition on every object of a type within
// dwRadiusMeters of the user's aircraft (at most 200 km).
HRESULT SimConnect_RequestDataOnSimObjectType(HANDLE hSimConnect, SIMCONNECT_DATA_REQUEST_ID RequestID,
                                              SIMCONNECT_DATA_DEFINITION_ID DefineID, DWORD dwRadiusMeters,
                                              SIMCONNECT_SIMOBJECT_TYPE type);

// Writes the data of a definition into an object. cbUnitSize is the size of
// one packed block, ArrayCount the number of blocks (0 or 1 for one).
HRESULT SimConnect_SetDataOnSimObject(HANDLE hSimConnect, SIMCONNECT_DATA_DEFINITION_ID DefineID,
                                      SIMCONNECT_OBJECT_ID ObjectID, SIMCONNECT_DATA_SET_FLAG Flags,
                                      DWORD ArrayCount, DWORD cbUnitSize, void* pDataSet);

// Sends a mapped client event, with its data word, to an object.
HRESULT SimConnect_TransmitClientEvent(HANDLE hSimConnect, SIMCONNECT_OBJECT_ID ObjectID,
                                       SIMCONNECT_CLIENT_EVENT_ID EventID, DWORD dwData,
                                       SIMCONNECT_NOTIFICATION_GROUP_ID GroupID, SIMCONNECT_EVENT_FLAG Flags);

// Creates an aircraft that ATC does not handle, of an installed container
// title, with szTailNumber as its ATC ID.
HRESULT SimConnect_AICreateNonATCAircraft(HANDLE hSimConnect, const char* szContainerTitle,
                                          const char* szTailNumber, SIMCONNECT_DATA_INITPOSITION InitPos,
                                          SIMCONNECT_DATA_REQUEST_ID RequestID);

// Removes an object this client created.
HRESULT SimConnect_AIRemoveObject(HANDLE hSimConnect, SIMCONNECT_OBJECT_ID ObjectID,
                                  SIMCONNECT_DATA_REQUEST_ID RequestID);

// Takes an AI object away from the simulator's own AI, so that the client
// alone moves it.
HRESULT SimConnect_AIReleaseControl(HANDLE hSimConnect, SIMCONNECT_OBJECT_ID ObjectID,
                                    SIMCONNECT_DATA_REQUEST_ID RequestID);

// Gives an AI aircraft the flight plan in a .pln file.
HRESULT SimConnect_AISetAircraftFlightPlan(HANDLE hSimConnect, SIMCONNECT_OBJECT_ID ObjectID,
                                           const char* szFlightPlanPath, SIMCONNECT_DATA_REQUEST_ID RequestID);

// The packet id of the last request sent on the connection, to match a later
// EXCEPTION's dwSendID.
HRESULT SimConnect_GetLastSentPacketID(HANDLE hSimConnect, DWORD* pdwError);

}  // extern "C"
