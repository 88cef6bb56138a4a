#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace velmora::host::platform {

// The one window of the till: a web view on the UI server's launch address.
struct WindowOptions {
  std::string title;
  std::string url;
  int width = 1366;  // when not full screen
  int height = 820;
  int min_width = 1024;
  int min_height = 640;
  bool full_screen = true;
};

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it. False when such a
// thread can't be created (then `work` has not run).
bool run_with_stack(std::size_t stack_bytes, const std::function<void()>& work);

// Opens the window and runs the toolkit's loop on the calling thread, which must be the process's
// main thread, until the window is closed or the process is asked to stop (SIGINT, SIGTERM).
// False, with the reason, when no window can be opened (no display).
bool run_window(const WindowOptions& options, std::string& error);

// For a process without a window: holds SIGINT and SIGTERM back in every thread created from
// here on, so that wait_for_stop_request() is the one to take them. Call before any thread.
void hold_stop_requests();
// Blocks until SIGINT or SIGTERM arrives; returns the signal's number.
int wait_for_stop_request();

}  // namespace velmora::host::platform
