#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "terminal/runtime/json.hpp"

namespace httplib {
class Server;
}

namespace velmora::testing {

// One field of a multipart form as the fake server read it.
struct FormField {
  std::string content;
  std::string filename;
  std::string contentType;
};

// One request as it reached the fake server.
struct BotApiRequest {
  std::string httpMethod;  // "GET" or "POST"
  std::string path;        // "/bot<token>/<method>"
  std::string token;
  std::string method;  // the Bot API method: "sendMessage", "getUpdates", ...
  std::string contentType;
  std::string body;
  Json json;  // the JSON body, null when there was none
  std::map<std::string, std::string> query;
  std::multimap<std::string, FormField> form;

  bool hasField(const std::string& name) const { return form.count(name) > 0; }
  // A form field's content ("" when missing).
  std::string field(const std::string& name) const;
};

// What the fake server answers to one request.
struct BotApiAnswer {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  // Waits this long before answering (or until release()/the server stops): a slow or hanging
  // Telegram.
  std::chrono::milliseconds delay{0};

  static BotApiAnswer ok(const Json& result);
  // {"ok":true,"result":{"message_id":id,...}}
  static BotApiAnswer message(std::int64_t messageId);
  static BotApiAnswer failure(const std::string& description, int status = 400);
  static BotApiAnswer tooManyRequests(int retryAfterSeconds);
  static BotApiAnswer serverError(int status = 502);
  static BotApiAnswer notJson();
  static BotApiAnswer hang(std::chrono::milliseconds delay);
  static BotApiAnswer updates(const Json& list);
  BotApiAnswer after(std::chrono::milliseconds wait) const;
};

// A stand-in for the Telegram Bot API on 127.0.0.1 at a random port. It records every request and
// answers each Bot API method from its script: scripted answers first, one per request in order,
// then the method's standing answer, then a default success (sent messages get increasing
// message ids; getMe a bot "velmora_test_bot"; getUpdates an empty list).
class FakeBotApi {
 public:
  FakeBotApi();
  ~FakeBotApi();
  FakeBotApi(const FakeBotApi&) = delete;
  FakeBotApi& operator=(const FakeBotApi&) = delete;

  // "http://127.0.0.1:<port>", to be given to the client as its API base.
  std::string baseUrl() const;
  int port() const { return port_; }

  void script(const std::string& method, BotApiAnswer answer);
  void scriptTimes(const std::string& method, BotApiAnswer answer, int times);
  void setStanding(const std::string& method, BotApiAnswer answer);
  void clearStanding(const std::string& method);

  std::vector<BotApiRequest> requests() const;
  std::vector<BotApiRequest> requests(const std::string& method) const;
  std::size_t count(const std::string& method) const;
  std::size_t total() const;
  // Requests that have arrived but not been answered yet.
  std::size_t pending() const;
  // Waits in real time until `n` requests of the method have arrived.
  bool waitFor(const std::string& method, std::size_t n,
               std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  // Lets every delayed answer go now.
  void release();

 private:
  BotApiAnswer answerFor(const std::string& method);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<BotApiRequest> requests_;
  std::map<std::string, std::deque<BotApiAnswer>> scripted_;
  std::map<std::string, BotApiAnswer> standing_;
  std::int64_t nextMessageId_ = 1000;
  std::size_t pending_ = 0;
  std::uint64_t releaseGeneration_ = 0;
  bool stopping_ = false;
};

}  // namespace velmora::testing
