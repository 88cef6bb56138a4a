#include "tests/support/fake_bot_api.hpp"

#include <httplib.h>

#include <stdexcept>

namespace velmora::testing {

// A missing field gives an empty string, the same as an empty one.
std::string BotApiRequest::field(const std::string& name) const {
  const auto it = form.find(name);
  return it == form.end() ? std::string() : it->second.content;
}

BotApiAnswer BotApiAnswer::ok(const Json& result) {
  BotApiAnswer a;
  a.body = Json{{"ok", true}, {"result", result}}.dump();
  return a;
}

BotApiAnswer BotApiAnswer::message(std::int64_t messageId) {
  return ok(Json{{"message_id", messageId}, {"date", 1736900000}, {"chat", {{"id", 1}}}});
}

BotApiAnswer BotApiAnswer::failure(const std::string& description, int status) {
  BotApiAnswer a;
  a.status = status;
  a.body = Json{{"ok", false}, {"error_code", status}, {"description", description}}.dump();
  return a;
}

BotApiAnswer BotApiAnswer::tooManyRequests(int retryAfterSeconds) {
  BotApiAnswer a;
  a.status = 429;
  a.body =
      Json{{"ok", false},
           {"error_code", 429},
           {"description", "Too Many Requests: retry after " + std::to_string(retryAfterSeconds)},
           {"parameters", {{"retry_after", retryAfterSeconds}}}}
          .dump();
  return a;
}

BotApiAnswer BotApiAnswer::serverError(int status) {
  BotApiAnswer a;
  a.status = status;
  a.body = Json{{"ok", false}, {"error_code", status}, {"description", "Bad Gateway"}}.dump();
  return a;
}

BotApiAnswer BotApiAnswer::notJson() {
  BotApiAnswer a;
  a.status = 502;
  a.body = "<html><body><h1>502 Bad Gateway</h1></body></html>";
  a.contentType = "text/html";
  return a;
}

// A successful message answer (id 1) that is held for the delay.
BotApiAnswer BotApiAnswer::hang(std::chrono::milliseconds delay) {
  BotApiAnswer a = message(1);
  a.delay = delay;
  return a;
}

BotApiAnswer BotApiAnswer::updates(const Json& list) {
  return ok(list);
}

// A copy of this answer with its delay replaced.
BotApiAnswer BotApiAnswer::after(std::chrono::milliseconds wait) const {
  BotApiAnswer a = *this;
  a.delay = wait;
  return a;
}

FakeBotApi::FakeBotApi() : server_(std::make_unique<httplib::Server>()) {
  const auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    BotApiRequest rec;
    rec.httpMethod = req.method;
    rec.path = req.path;
    rec.contentType = req.get_header_value("Content-Type");
    rec.body = req.body;
    // "/bot<token>/<method>"; the path arrives decoded, so a token may hold slashes.
    const auto slash = req.path.rfind('/');
    // E.g. "/bot12:ab/sendMessage" gives token "12:ab" and method "sendMessage"; other paths leave
    // both empty and get the default message answer.
    if (req.path.rfind("/bot", 0) == 0 && slash != std::string::npos && slash >= 4) {
      rec.token = req.path.substr(4, slash - 4);
      rec.method = req.path.substr(slash + 1);
    }
    for (const auto& [key, value] : req.params) rec.query[key] = value;
    for (const auto& [name, file] : req.files) {
      rec.form.emplace(name, FormField{file.content, file.filename, file.content_type});
    }
    // Parsed without exceptions; a body that is not valid JSON is stored as null.
    if (rec.contentType.rfind("application/json", 0) == 0) {
      rec.json = Json::parse(req.body, nullptr, false);
      if (rec.json.is_discarded()) rec.json = nullptr;
    }

    BotApiAnswer answer;
    std::uint64_t generation = 0;
    {
      // Choosing the answer and recording the request under one lock keeps scripted answers
      // matched to requests in arrival order; the generation snapshot lets release() free only
      // handlers already waiting.
      std::lock_guard lock(mutex_);
      answer = answerFor(rec.method);
      requests_.push_back(std::move(rec));
      ++pending_;
      generation = releaseGeneration_;
    }
    changed_.notify_all();
    if (answer.delay.count() > 0) {
      std::unique_lock lock(mutex_);
      // The predicate ends the wait early on shutdown or a release after this request arrived, and
      // guards against spurious wakeups.
      changed_.wait_for(lock, answer.delay,
                        [&] { return stopping_ || releaseGeneration_ != generation; });
    }
    res.status = answer.status;
    res.set_content(answer.body, answer.contentType.c_str());
    {
      std::lock_guard lock(mutex_);
      // pending_ counts handlers between recording and replying, so tests can see how many answers
      // are being held.
      --pending_;
    }
    changed_.notify_all();
  };
  server_->Get(R"(/.*)", handle);
  server_->Post(R"(/.*)", handle);
  server_->set_keep_alive_max_count(1);
  // Hanging answers hold a thread each; enough threads that a slow Telegram never starves others.
  server_->new_task_queue = [] { return new httplib::ThreadPool(32); };
  // Binding first makes the port known inside the constructor; the loop below waits until the
  // server is running so baseUrl() is usable as soon as construction ends.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("fake Bot API: no loopback port");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeBotApi::~FakeBotApi() {
  {
    std::lock_guard lock(mutex_);
    // Set before stopping the server so held handlers return at once and the pool threads can
    // finish.
    stopping_ = true;
  }
  changed_.notify_all();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string FakeBotApi::baseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

// Called with mutex_ held. operator[] creates an empty queue for a method seen for the first time;
// unscripted methods without a built-in answer get message answers with increasing ids.
BotApiAnswer FakeBotApi::answerFor(const std::string& method) {
  auto& queue = scripted_[method];
  if (!queue.empty()) {
    BotApiAnswer answer = queue.front();
    queue.pop_front();
    return answer;
  }
  if (const auto it = standing_.find(method); it != standing_.end()) return it->second;
  if (method == "getMe") {
    return BotApiAnswer::ok(
        Json{{"id", 7000001}, {"is_bot", true}, {"username", "velmora_test_bot"}});
  }
  if (method == "getUpdates") return BotApiAnswer::updates(Json::array());
  if (method == "answerCallbackQuery") return BotApiAnswer::ok(true);
  return BotApiAnswer::message(nextMessageId_++);
}

void FakeBotApi::script(const std::string& method, BotApiAnswer answer) {
  std::lock_guard lock(mutex_);
  scripted_[method].push_back(std::move(answer));
}

void FakeBotApi::scriptTimes(const std::string& method, BotApiAnswer answer, int times) {
  std::lock_guard lock(mutex_);
  // The same answer is queued times copies; zero or a negative count queues none.
  for (int i = 0; i < times; ++i) scripted_[method].push_back(answer);
}

void FakeBotApi::setStanding(const std::string& method, BotApiAnswer answer) {
  std::lock_guard lock(mutex_);
  standing_[method] = std::move(answer);
}

void FakeBotApi::clearStanding(const std::string& method) {
  std::lock_guard lock(mutex_);
  standing_.erase(method);
}

std::vector<BotApiRequest> FakeBotApi::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<BotApiRequest> FakeBotApi::requests(const std::string& method) const {
  std::lock_guard lock(mutex_);
  std::vector<BotApiRequest> out;
  for (const auto& r : requests_) {
    if (r.method == method) out.push_back(r);
  }
  return out;
}

std::size_t FakeBotApi::count(const std::string& method) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& r : requests_) n += r.method == method ? 1 : 0;
  return n;
}

std::size_t FakeBotApi::total() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

std::size_t FakeBotApi::pending() const {
  std::lock_guard lock(mutex_);
  return pending_;
}

bool FakeBotApi::waitFor(const std::string& method, std::size_t n,
                         std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Counts every recorded request for the method, those made before the call included; false means
  // the timeout passed first.
  return changed_.wait_for(lock, timeout, [&] {
    std::size_t seen = 0;
    for (const auto& r : requests_) seen += r.method == method ? 1 : 0;
    return seen >= n;
  });
}

// Frees every handler holding a delayed answer at this moment; later requests still wait their
// full delay.
void FakeBotApi::release() {
  {
    std::lock_guard lock(mutex_);
    ++releaseGeneration_;
  }
  changed_.notify_all();
}

}  // namespace velmora::testing
