// Position updates through the simulated simulator: the engine sets the
// position of every live AI object once per frame, at up to 60 frames a
// second, so one frame of 512 updates must stay far below 16 ms.
#include <windows.h>

#include <SimConnect.h>
#include <simconnect_standin.h>

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

// SimConnect_CallDispatch hands its messages to a callback; this one drops them, since the
// benchmark reads the objects from simstandin::objects() instead.
void CALLBACK lf_ignore(SIMCONNECT_RECV*, DWORD, void*) {}

void lf_setDataOn512ObjectsPerFrame(benchmark::State& state) {
  simstandin::reset();
  simstandin::installAllTitles();
  HANDLE sim = nullptr;
  if (SimConnect_Open(&sim, "HLCR", nullptr, 0, nullptr, 0) != S_OK) {
    state.SkipWithError("open failed");
    return;
  }
  for (const char* datum : {"Plane Latitude", "Plane Longitude"}) {
    SimConnect_AddToDataDefinition(sim, 402, datum, "degree", SIMCONNECT_DATATYPE_FLOAT64, 0.0f, SIMCONNECT_UNUSED);
  }
  for (const char* datum : {"Plane Pitch degrees", "Plane Bank degrees", "Plane Heading degrees true"}) {
    SimConnect_AddToDataDefinition(sim, 402, datum, "radians", SIMCONNECT_DATATYPE_FLOAT64, 0.0f, SIMCONNECT_UNUSED);
  }
  SimConnect_AddToDataDefinition(sim, 402, "Plane Altitude", "feet", SIMCONNECT_DATATYPE_FLOAT64, 0.0f,
                                 SIMCONNECT_UNUSED);
  SimConnect_AddToDataDefinition(sim, 402, "Vertical Speed", "feet per second", SIMCONNECT_DATATYPE_FLOAT64, 0.0f,
                                 SIMCONNECT_UNUSED);
  SimConnect_AddToDataDefinition(sim, 402, "Airspeed True", "knots", SIMCONNECT_DATATYPE_FLOAT64, 0.0f,
                                 SIMCONNECT_UNUSED);
  // The latitudes run from 51.47 to 51.981 in steps of 0.001 degrees, about 111 m, so no two
  // objects start at the same place.
  for (int i = 0; i < 512; ++i) {
    SIMCONNECT_DATA_INITPOSITION init{};
    init.Latitude = 51.47 + i * 0.001;
    init.Longitude = -0.45;
    init.Altitude = 3000.0;
    SimConnect_AICreateNonATCAircraft(sim, "Airbus A320 Neo Asobo", "TEST", init, 104);
  }
  simstandin::step(5);
  // Ends when a dispatch no longer returns S_OK or when the list holds 513 objects, one more than
  // the 512 created here; the filter below keeps only the AI ones.
  while (SimConnect_CallDispatch(sim, lf_ignore, nullptr) == S_OK && simstandin::objects().size() < 513) {
  }
  std::vector<DWORD> ids;
  for (const simstandin::ObjectState& object : simstandin::objects()) {
    if (object.kind == simstandin::ObjectKind::Ai) {
      ids.push_back(object.objectId);
    }
  }
  // The values must stand in the order in which definition 402 was filled: latitude, longitude,
  // pitch, bank, heading, altitude, vertical speed, airspeed. Eight doubles make the 64 bytes
  // passed as the unit size.
  std::array<double, 8> block = {51.47, -0.45, 0.0, 0.0, 1.5, 3000.0, 0.0, 250.0};
  for (auto _ : state) {
    for (DWORD id : ids) {
      // The step comes per object, not per frame, so each call sends a new latitude; a frame of
      // 512 objects adds 0.000512 degrees.
      block[0] += 1e-6;
      SimConnect_SetDataOnSimObject(sim, 402, id, 0, 0, sizeof block, block.data());
    }
    simstandin::step(1);
    SimConnect_CallDispatch(sim, lf_ignore, nullptr);
  }
  state.counters["objects"] = static_cast<double>(ids.size());
  SimConnect_Close(sim);
}

}  // namespace

BENCHMARK(lf_setDataOn512ObjectsPerFrame)->Iterations(1000)->Unit(benchmark::kMicrosecond);
