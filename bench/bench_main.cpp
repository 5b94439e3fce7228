// The bench program's entry. The program's data folder (parameters.xml) is
// fixed before main from HLCR_APPDATA, and the service hosts are read on
// first use: so that no benchmark ever touches the user's settings or a real
// server, the program runs itself once more as a child with HLCR_APPDATA in a
// scratch folder, the RealTraffic host on a loopback port where nothing
// listens, and the download host on a free loopback port of its own, where
// the benchmarks that read the downloads start a stand-in server
// (gf_downloadPort); until then nothing listens there either.
//
// After the runs the figures are printed with their limits
// (bench_figures.h).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "bench_figures.h"
#include "core/thread_role.h"

extern char** environ;

namespace hcy::bench {
// memory_bench.cpp: the program's state at full scale, built in a child of
// its own; prints its resident memory.
int gf_memoryChild(const std::string& folder);
}  // namespace hcy::bench

namespace {

constexpr const char* kInnerMark = "HLCR_BENCH_INNER";

// A loopback port free now.
int lf_freePort() {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 9;
  if (socket >= 0 && bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  if (socket >= 0) {
    close(socket);
  }
  return port;
}

int lf_runAsChild(int argc, char** argv) {
  const hcy::bench::ScratchFolder appData("bench-appdata");
  setenv("HLCR_APPDATA", appData.path().c_str(), 1);
  setenv("HLCR_LOCALAPPDATA", appData.path().c_str(), 1);
  setenv("HLCR_DOWNLOAD_HOST", ("http://127.0.0.1:" + std::to_string(lf_freePort())).c_str(), 1);
  setenv("HLCR_RT_HOST", "http://127.0.0.1:9", 1);
  setenv(kInnerMark, "1", 1);
  const std::string program = hcy::bench::gf_benchProgram().string();
  std::vector<char*> arguments(argv, argv + argc);
  arguments.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments.data(), environ) != 0) {
    std::perror("halcyra_bench: cannot run itself");
    return 1;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The benchmarks drive the program's functions from this thread as its
  // main loop does; those of another thread play that thread's role.
  const hcy::ThreadRoleScope mainLoop(hcy::ThreadRole::kMainLoop);
  if (argc == 3 && std::strcmp(argv[1], "--memory-child") == 0) {
    return hcy::bench::gf_memoryChild(argv[2]);
  }
  if (std::getenv(kInnerMark) == nullptr) {
    return lf_runAsChild(argc, argv);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  std::cout << hcy::bench::gf_figureTable() << std::flush;
  benchmark::Shutdown();
  return 0;
}
