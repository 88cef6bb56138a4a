/*
 * Checks the push hub through its public calls: a hub built with a subscriber bound and a
 * per-subscriber backlog bound hands out subscriptions, publish queues events as server-sent-event
 * text, and wait drains them into a string and reports Events, Idle or Ended.
 */
#include "host/ui/push_hub.hpp"

#include <gtest/gtest.h>

namespace velmora::host {
namespace {

using Wait = PushHub::Subscription::Wait;
// A zero limit makes each wait report only what is already queued, so none of these tests can
// block.
constexpr std::chrono::milliseconds kNow{0};

TEST(PushHubTest, DeliversToEverySubscriberInOrder) {
  PushHub hub(8, 16);
  auto a = hub.subscribe();
  auto b = hub.subscribe();
  hub.publish("state", R"({"n":1})");
  hub.publish("toast", R"({"text":"Vente enregistrée"})");
  for (auto* s : {a.get(), b.get()}) {
    std::string out;
    ASSERT_EQ(s->wait(kNow, out), Wait::Events);
    EXPECT_EQ(out,
              "event: state\ndata: {\"n\":1}\n\nevent: toast\ndata: {\"text\":\"Vente "
              "enregistrée\"}\n\n");
    // With nothing published since the first wait, the second one reports Idle and appends
    // nothing.
    out.clear();
    EXPECT_EQ(s->wait(kNow, out), Wait::Idle);
    EXPECT_EQ(out, "");
  }
}

TEST(PushHubTest, BoundedSubscribersAndSlotsComeBack) {
  PushHub hub(2, 16);
  auto a = hub.subscribe();
  auto b = hub.subscribe();
  ASSERT_TRUE(a && b);
  // With both of the 2 slots taken, a third subscribe returns nullptr instead of growing the list.
  EXPECT_EQ(hub.subscribe(), nullptr);
  // Releasing a subscription frees its slot, so the count drops to 1 and the next subscribe
  // succeeds.
  a.reset();
  EXPECT_EQ(hub.subscribers(), 1u);
  EXPECT_NE(hub.subscribe(), nullptr);
}

TEST(PushHubTest, ASubscriberTooFarBehindIsDroppedNotGrown) {
  PushHub hub(4, 3);
  auto slow = hub.subscribe();
  // Four events against a backlog bound of 3 overflow the slow subscriber, which then ends without
  // receiving any of the queued text.
  for (int i = 0; i < 4; ++i) hub.publish("state", "{}");
  std::string out;
  EXPECT_EQ(slow->wait(kNow, out), Wait::Ended);
  EXPECT_EQ(out, "");
  // Ending one slow subscriber leaves the hub usable, and a fresh subscription still gets new
  // events.
  auto fresh = hub.subscribe();
  hub.publish("state", "{}");
  EXPECT_EQ(fresh->wait(kNow, out), Wait::Events);
}

TEST(PushHubTest, CloseEndsWaitsAndRefusesNewSubscribers) {
  PushHub hub(4, 16);
  auto s = hub.subscribe();
  hub.close();
  std::string out;
  // The one-hour limit shows that close wakes a waiter at once with Ended.
  EXPECT_EQ(s->wait(std::chrono::hours(1), out), Wait::Ended);
  EXPECT_EQ(hub.subscribe(), nullptr);
}

TEST(ServerSentEventTest, LineBreaksCannotForgeAnotherEvent) {
  // Line breaks are removed from the event name, so it stays one name. Each CR LF, lone CR or LF
  // in the data starts a new data line, so no embedded text can begin its own event line.
  EXPECT_EQ(format_server_sent_event("toast\nevent: logout", "a\r\nevent: x\rb\nc"),
            "event: toastevent: logout\ndata: a\ndata: event: x\ndata: b\ndata: c\n\n");
}

}  // namespace
}  // namespace velmora::host
