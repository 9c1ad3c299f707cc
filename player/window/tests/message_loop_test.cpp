/*
 * Runs the message pump on a scripted queue and compares the recorded order of idle calls,
 * dispatched messages and consumed messages with an expected log. Run fetches messages through the
 * overridden virtuals, so what a test puts in the script before Run decides the whole course of
 * the loop. The last test uses no script: it registers filters and idle handlers on a plain pump
 * and calls its default hooks directly.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "player/window/message_loop.h"

using namespace player;

namespace {

// A pump over a scripted queue: a message is fed whenever the loop would
// wait, and the log shows idle calls and what was translated and dispatched.
class ScriptedPump : public CMessagePump {
 public:
  std::deque<MSG> script;
  std::vector<std::string> log;
  bool consumeKeys = false;
  int failures = 0;  // retrievals that fail before the next message

  bool DoIdle(int count) override {
    // False means no further idle work, so one idle period leaves one entry in the log.
    log.push_back("idle" + std::to_string(count));
    return false;
  }
  bool FilterMessage(MSG* msg) override {
    if (consumeKeys && msg->message == WM_KEYDOWN) {
      log.push_back("consumed");
      return true;
    }
    return false;
  }

 protected:
  // GetNextMessage puts a message into pending and takes it out in the same call, so the queue
  // looks empty at every check. Whether idle runs then depends on the loop's own bookkeeping
  // alone.
  bool QueueIsEmpty() override { return pending.empty(); }
  int GetNextMessage(MSG* msg) override {
    if (failures > 0) {
      --failures;
      log.push_back("fail");
      // Same result as a failing GetMessage. The counter drops with each failure, so the script is
      // reached after that many attempts.
      return -1;
    }
    if (pending.empty()) {
      if (script.empty()) {
        *msg = MSG{};
        // A used-up script acts as a quit message with code 7, so Run ends without a WM_QUIT in
        // the script and returns 7.
        msg->message = WM_QUIT;
        msg->wParam = 7;
        return 0;
      }
      pending.push_back(script.front());
      script.pop_front();
    }
    *msg = pending.front();
    pending.pop_front();
    return msg->message == WM_QUIT ? 0 : 1;
  }
  void TranslateAndDispatch(MSG* msg) override { log.push_back("dispatch" + std::to_string(msg->message)); }

 private:
  std::deque<MSG> pending;
};

MSG Message(UINT id) {
  MSG m;
  m.message = id;
  return m;
}

}  // namespace

TEST(MessagePump, IdleRestartsOnlyAfterMessagesThatMatter) {
  struct Case {
    UINT message;
    bool restarts;
  };
  const Case cases[] = {{WM_MOUSEMOVE, false}, {WM_NCMOUSEMOVE, false}, {WM_PAINT, false},
                        {WM_SYSTIMER, false},  {WM_KEYDOWN, true},      {WM_TIMER, true},
                        {WM_USER + 1, true},   {WM_LBUTTONDOWN, true}};
  for (const Case& c : cases) {
    ScriptedPump pump;
    pump.script = {Message(c.message)};
    EXPECT_EQ(pump.Run(), 7);
    // The first idle0 comes before any message. A message that restarts idle gives a second idle0
    // before the quit; a neutral one is followed by the quit directly.
    std::vector<std::string> expected = {"idle0", "dispatch" + std::to_string(c.message)};
    if (c.restarts) expected.push_back("idle0");
    EXPECT_EQ(pump.log, expected) << c.message;
  }
}

TEST(MessagePump, IdleNeutralMessagesInARowKeepIdleOff) {
  ScriptedPump pump;
  pump.script = {Message(WM_MOUSEMOVE), Message(WM_PAINT), Message(WM_SYSTIMER), Message(WM_KEYDOWN)};
  pump.Run();
  // The numbers are the decimal message ids in script order: 512 mouse move, 15 paint, 280 system
  // timer, 256 key down. Only the last one brings idle back.
  std::vector<std::string> expected = {"idle0", "dispatch512", "dispatch15", "dispatch280", "dispatch256", "idle0"};
  EXPECT_EQ(pump.log, expected);
}

TEST(MessagePump, ConsumedAcceleratorIsNotDispatchedButRestartsIdle) {
  ScriptedPump pump;
  pump.consumeKeys = true;
  pump.script = {Message(WM_MOUSEMOVE), Message(WM_KEYDOWN)};
  pump.Run();
  std::vector<std::string> expected = {"idle0", "dispatch512", "consumed", "idle0"};
  EXPECT_EQ(pump.log, expected);
}

TEST(MessagePump, FailedRetrievalDoesNotEndTheLoop) {
  ScriptedPump pump;
  pump.failures = 2;
  pump.script = {Message(WM_KEYDOWN)};
  EXPECT_EQ(pump.Run(), 7);
  // No idle0 stands between or after the failures: a failed retrieval does not count as a message
  // that restarts idle.
  std::vector<std::string> expected = {"idle0", "fail", "fail", "dispatch256", "idle0"};
  EXPECT_EQ(pump.log, expected);
}

TEST(MessagePump, HookThatHasMoreWorkIsCalledWithRisingCount) {
  class BusyPump : public ScriptedPump {
   public:
    bool DoIdle(int count) override {
      log.push_back("idle" + std::to_string(count));
      // True for counts 0 and 1, false for 2, which gives three calls. With an empty script the
      // quit follows at once.
      return count < 2;
    }
  } pump;
  pump.Run();
  std::vector<std::string> expected = {"idle0", "idle1", "idle2"};
  EXPECT_EQ(pump.log, expected);
}

TEST(MessagePump, DefaultHooksAskFiltersNewestFirstAndEveryIdleHandler) {
  struct Filter : CMessageFilter {
    Filter(std::vector<int>* o, int i, bool c) : order(o), id(i), consume(c) {}
    std::vector<int>* order;
    int id;
    bool consume;
    bool PreTranslateMessage(MSG*) override {
      order->push_back(id);
      return consume;
    }
  };
  struct Idle : CIdleHandler {
    int calls = 0;
    bool OnIdle() override {
      ++calls;
      return true;
    }
  };
  std::vector<int> order;
  Filter a(&order, 1, true);
  Filter b(&order, 2, false);
  Idle idle1, idle2;
  CMessagePump pump;
  pump.AddMessageFilter(&a);
  pump.AddMessageFilter(&b);
  pump.AddIdleHandler(&idle1);
  pump.AddIdleHandler(&idle2);
  pump.RemoveIdleHandler(&idle2);
  MSG m = Message(WM_KEYDOWN);
  EXPECT_TRUE(pump.FilterMessage(&m));
  // Filter b was added last and is asked first; it lets the message pass, so a is asked next and
  // consumes it.
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  // The handler returns true, yet DoIdle reports no more work, so a handler's result does not ask
  // for another idle call.
  EXPECT_FALSE(pump.DoIdle(0));
  EXPECT_EQ(idle1.calls, 1);
  EXPECT_EQ(idle2.calls, 0);
}
