// The program state the fuzz targets share: the tests' small data base read
// in through the program's own download and reader, and the resets of the
// subsystems an input touches, so that every input starts from the same
// state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace hcy::fuzz {

// Program time 10^6 times faster than real time: the pauses the service
// asks for (milliseconds to weeks) cost nothing.
void runClockFast();

// The tests' data base (support/dbase_builder.h) served as dbase.zip and
// read by gf_readDbase. Once, in setUp.
void loadTestDbase();

// A small airports_msfs.xml (EHAM, EGLL, LFPG, KJFK and a few more) read
// by gf_readAirports. Once, in setUp.
void loadTestAirports();

// EHAM as the park airport, no stands loaded.
void setParkAirport();

// The add-on airport scan's log and counts emptied, as the scan leaves them
// when it ends.
void resetAirportScan();

// Both RealTraffic clients and the traffic engine as a fresh start-up (and
// a restart) leaves them, logged in, the live range 40 nm around Schiphol.
void resetFeed();

// resetFeed, then the input served as the reply to the RealTraffic request
// whose URL ends in `urlEnd`, in chunks of 4096 bytes as the network hands
// them over.
void serveFeedReply(const std::string& urlEnd, const std::uint8_t* data, std::size_t size);

// The input written as an add-on airport's BGL file for EHAM (the program's
// folders made first); the file's absolute path.
std::filesystem::path writeAddonBgl(std::string_view bytes);

}  // namespace hcy::fuzz
