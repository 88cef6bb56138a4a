// From process start to a UI server ready to answer: spawn velmora-pos --serve on fresh folders
// and time until it prints its launch address (the server is bound and listening by then).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ui_latency.hpp"

// The parent's environment, which is read to build the child's.
extern char** environ;

namespace {

#ifdef VELMORA_POS_EXECUTABLE
constexpr const char* kExecutable = VELMORA_POS_EXECUTABLE;
#else
// Without the build-time path the benchmark skips instead of spawning.
constexpr const char* kExecutable = nullptr;
#endif

// Starts the till with the given XDG folders and returns once the launch line is out.
bool startAndWaitReady(const std::filesystem::path& folder, pid_t& pid) {
  // out[1] becomes the child's stdout, and the parent reads the launch line from out[0].
  int out[2];
  if (::pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // Existing XDG_DATA_HOME and XDG_CONFIG_HOME entries are dropped, so the child sees only the
    // two set below.
    if (entry.rfind("XDG_DATA_HOME=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0) {
      env.push_back(entry);
    }
  }
  env.push_back("XDG_DATA_HOME=" + (folder / "data").string());
  env.push_back("XDG_CONFIG_HOME=" + (folder / "config").string());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // These are kept in strings because argv needs writable char pointers.
  std::string program = kExecutable, serve = "--serve";
  char* argv[] = {program.data(), serve.data(), nullptr};
  const int spawned = posix_spawn(&pid, kExecutable, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  bool ready = false;
  if (spawned == 0) {
    std::string text;
    char chunk[512];
    pollfd p{out[0], POLLIN, 0};
    // Reading goes on until a newline arrives. Each wait gives up after 60 s of silence, and end
    // of file or a read error also stops it.
    while (text.find('\n') == std::string::npos && ::poll(&p, 1, 60000) > 0) {
      const auto n = ::read(out[0], chunk, sizeof chunk);
      if (n <= 0) break;
      text.append(chunk, static_cast<std::size_t>(n));
    }
    // The start counts as ready only when the output begins with the loopback launch address.
    ready = text.rfind("http://127.0.0.1:", 0) == 0;
  }
  ::close(out[0]);
  return ready;
}

void BM_ProcessStartToServerReady(benchmark::State& state) {
  if (!kExecutable) {
    state.SkipWithError("velmora-pos is not built (VELMORA_BUILD_APP=OFF)");
    return;
  }
  const auto root = std::filesystem::temp_directory_path() /
                    ("velmora-bench-start-" + std::to_string(::getpid()));
  velmora::bench::Latencies latencies;
  int run = 0;
  for (auto _ : state) {
    // A first start each time: no settings.json yet, auto-start registered.
    const auto folder = root / std::to_string(run++);
    pid_t pid = -1;
    bool ready = false;
    // Wall time runs from before the spawn to the launch line and is reported as manual time.
    const auto start = std::chrono::steady_clock::now();
    latencies.time([&] { ready = startAndWaitReady(folder, pid); });
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // The child is stopped with SIGTERM and reaped before the next start, whether it became ready
    // or not.
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
    if (!ready) {
      state.SkipWithError("velmora-pos did not print its launch address");
      // After a failed start the loop stops, and the folders are still removed below.
      break;
    }
  }
  std::filesystem::remove_all(root);
  latencies.report(state);
}
BENCHMARK(BM_ProcessStartToServerReady)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
