// Delivery inside SimConnect_CallDispatch: the two modes, a procedure that
// calls back in (also through another thread), one that throws, and
// requests from other threads while frames run.
#include "sim_client.h"

#include "core/clock.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace simtest;

namespace {

class Dispatch : public SimTest {};

// As the SDK documents the call, by default it processes the next message
// only; the other mode is there for programs that expect it.
TEST_F(Dispatch, OnePerCallHandsOverOneMessageAndAllPendingEverythingWaiting) {
  Client client;
  client.subscribe(201, "Sim");
  client.subscribe(204, "Frame");
  simstandin::step(3);  // OPEN, Sim, three frames
  EXPECT_EQ(client.dispatch().size(), 1u);  // the default
  simstandin::setDelivery(simstandin::Delivery::OnePerCall);
  EXPECT_EQ(client.dispatch().size(), 1u);
  simstandin::setDelivery(simstandin::Delivery::AllPending);
  EXPECT_EQ(client.dispatch().size(), 3u);
  EXPECT_TRUE(client.dispatch().empty());
}

struct ReentrantContext {
  HANDLE handle = nullptr;
  std::mutex* programLock = nullptr;
  int delivered = 0;
  HRESULT fromThread = E_FAIL;
};

void CALLBACK lf_callsBackIn(SIMCONNECT_RECV* recv, DWORD, void* context) {
  auto* ctx = static_cast<ReentrantContext*>(context);
  ++ctx->delivered;
  if (recv->dwID != SIMCONNECT_RECV_ID_OPEN) {
    return;
  }
  // As the program does: ask for more from inside the procedure, then wait
  // for a lock that another thread holds while it calls the simulator.
  SimConnect_RequestDataOnSimObject(ctx->handle, 109, 403, SIMCONNECT_OBJECT_ID_USER, SIMCONNECT_PERIOD_ONCE, 0, 0,
                                    0, 0);
  std::thread other([ctx] {
    std::lock_guard lock(*ctx->programLock);
    DWORD packet = 0;
    ctx->fromThread = SimConnect_GetLastSentPacketID(ctx->handle, &packet);
  });
  other.join();  // hangs for ever if the simulator held its lock here
  std::lock_guard lock(*ctx->programLock);
}

TEST_F(Dispatch, ProcedureMayCallBackInWithoutDeadlock) {
  Client client;
  client.define403();
  std::mutex programLock;
  ReentrantContext context{client.handle(), &programLock};
  ASSERT_EQ(SimConnect_CallDispatch(client.handle(), lf_callsBackIn, &context), S_OK);
  EXPECT_EQ(context.fromThread, S_OK);
  // The reply to the request made inside comes with the next call.
  EXPECT_EQ(context.delivered, 1);
  const auto next = client.dispatch();
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].as<SIMCONNECT_RECV_SIMOBJECT_DATA>().dwRequestID, 109u);
}

struct ThrowingContext {
  int seen = 0;
};

void CALLBACK lf_throwsOnFirst(SIMCONNECT_RECV*, DWORD, void* context) {
  if (++static_cast<ThrowingContext*>(context)->seen == 1) {
    throw std::runtime_error("user error 71");
  }
}

TEST_F(Dispatch, ThrowingProcedureLosesNothingAndLeavesTheSimulatorUsable) {
  Client client;
  client.subscribe(201, "Sim");
  client.subscribe(204, "Frame");
  simstandin::step(1);  // OPEN, Sim, Frame waiting
  ThrowingContext context;
  EXPECT_THROW(SimConnect_CallDispatch(client.handle(), lf_throwsOnFirst, &context), std::runtime_error);
  EXPECT_EQ(context.seen, 1);
  const auto rest = client.drain();
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[0].id(), SIMCONNECT_RECV_ID_EVENT);
  EXPECT_EQ(rest[1].id(), SIMCONNECT_RECV_ID_EVENT_FRAME);
  EXPECT_EQ(SimConnect_SubscribeToSystemEvent(client.handle(), 202, "ObjectAdded"), S_OK);
}

TEST_F(Dispatch, RequestsFromOtherThreadsWhileFramesRunAndTheDispatchDrains) {
  simstandin::setFrameRate(500);
  simstandin::useRealTimeClock();
  Client client;
  client.subscribe(202, "ObjectAdded");
  client.subscribe(204, "Frame");
  client.define402();
  std::atomic<bool> done{false};
  std::atomic<int> added{0};
  std::thread producer([&] {
    for (int i = 0; i < 200; ++i) {
      SimConnect_AICreateNonATCAircraft(client.handle(), "T", "N1",
                                        gf_initAt(51.4713, -0.4880, 0, true), 104);
      AiBlock block{51.0, -0.5, 0, 0, 0, 100, 0, 0};
      SimConnect_SetDataOnSimObject(client.handle(), 402, 100 + static_cast<DWORD>(i) / 2, 0, 0, sizeof block,
                                    &block);
    }
    done = true;
  });
  const auto giveUp = hcy::steadyNow() + std::chrono::seconds(60);  // a hang guard, not a speed goal
  while ((!done || added < 200) && hcy::steadyNow() < giveUp) {
    for (const auto& message : client.dispatch()) {
      if (message.id() == SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE) {
        ++added;
      }
    }
    std::this_thread::yield();
  }
  producer.join();
  simstandin::useSteppedClock();
  EXPECT_EQ(added, 200);
  EXPECT_EQ(simstandin::objects().size(), 201u);
}

}  // namespace
