// The dispatch: every message the simulator sends enters the program here,
// on the SimConnect thread, inside SimConnect_CallDispatch.
//
// Texts from the simulator are read within their fields and within the
// message: a name or id that fills its whole field has no terminating zero.
#pragma once

#include <windows.h>

#include <SimConnect.h>

#include <cstdint>

// The procedure handed to SimConnect_CallDispatch. An exception raised while
// a message is handled must not cross the simulator's library: it is kept,
// later messages of the same call are skipped, and
// gf_rethrowDispatchException raises it once the call has returned.
void CALLBACK gf_simDispatch(SIMCONNECT_RECV* pData, DWORD cbData, void* pContext);

// Messages handed to gf_simDispatch so far: a call of
// SimConnect_CallDispatch that leaves it unchanged found nothing waiting.
// SimConnect thread only.
std::uint64_t gf_simMessagesHandedOver();

// Raises (and forgets) the exception kept by the last dispatch, if any.
void gf_rethrowDispatchException();

// The handlers, each given its message and the message's size in bytes.
void gf_onSimOpen(const SIMCONNECT_RECV_OPEN& open);
void gf_onSimException(const SIMCONNECT_RECV_EXCEPTION& exception);
void gf_onSimObjectData(const SIMCONNECT_RECV_SIMOBJECT_DATA& data, DWORD size);
void gf_onSimObjectDataByType(const SIMCONNECT_RECV_SIMOBJECT_DATA_BYTYPE& data, DWORD size);

// Where the data of a SIMOBJECT_DATA message starts (its dwData member).
inline constexpr DWORD kSimObjectDataOffset = sizeof(SIMCONNECT_RECV_SIMOBJECT_DATA) - sizeof(DWORD);
