#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::testing {

// A network receipt printer on 127.0.0.1 (raw port protocol): every connection is one job, read
// to its end and kept.
class TestPrinter {
 public:
  TestPrinter();
  ~TestPrinter();
  TestPrinter(const TestPrinter&) = delete;
  TestPrinter& operator=(const TestPrinter&) = delete;

  std::uint16_t port() const { return port_; }

  // The jobs received so far, in order.
  std::vector<std::string> jobs() const;
  // Waits until at least `count` jobs have arrived, for at most `limit` of real time (the jobs
  // come from other processes); returns what has arrived by then.
  std::vector<std::string> wait_for_jobs(
      std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(30));

 private:
  void serve();

  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> jobs_;
  std::thread thread_;
};

// A printer that accepts connections and then never reads: with a tiny receive buffer and a small
// segment size, a sender soon blocks in its writes.
class StalledPrinter {
 public:
  StalledPrinter();
  ~StalledPrinter();
  StalledPrinter(const StalledPrinter&) = delete;
  StalledPrinter& operator=(const StalledPrinter&) = delete;

  std::uint16_t port() const { return port_; }
  std::size_t accepted() const;

 private:
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::vector<int> held_;
  std::thread thread_;
};

// A listener whose accept queue is already full: a new connection's handshake is never
// answered, so connecting to it runs into the connect time-out (all on loopback).
class UnansweredListener {
 public:
  UnansweredListener();
  ~UnansweredListener();
  UnansweredListener(const UnansweredListener&) = delete;
  UnansweredListener& operator=(const UnansweredListener&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::vector<int> queued_;
};

// A loopback port with nothing listening on it (connections are refused).
std::uint16_t closed_loopback_port();

}  // namespace velmora::testing
