// The program's libcurl transfers answered in-process, for the fuzz targets:
// this file defines libcurl's easy-interface entry points the program calls,
// and the executable's definitions win over the shared library's, so every
// request and download of the program's own code (the RealTraffic endpoints,
// the download server) gets the bytes a target serves, through the write
// function and write data the program set. No socket is ever opened.
#pragma once

#include <string>
#include <string_view>

namespace hcy::fuzz {

// The next transfer whose URL ends with `urlEnd` gets `body`, handed to the
// write function in pieces of at most `chunk` bytes (0: one piece); an empty
// `urlEnd` matches every URL. A later serve of the same end replaces it.
void serve(std::string urlEnd, std::string body, std::size_t chunk = 0);

// Nothing served: every transfer fails as a refused connection.
void clearServed();

// The number of transfers since the last clearServed.
int transferCount();

}  // namespace hcy::fuzz
