/*
 * Exercises Channel through its create, send, receive, close, fail and cancel calls, with real
 * threads on one or both ends. The cases pin down how a stream ends: buffered items come out
 * first, then at most one error, then std::nullopt on further receives. They also check the other
 * direction, where a departing receiver requests stop on the sender's token and makes sends return
 * false. The outcomes must hold whichever thread gets there first, so the tests join or drain
 * rather than sleep.
 */
#include "platform/async/channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace novra {
namespace {

TEST(ChannelTest, KeepsEachProducersOrderAndEndsWhenTheLastSenderGoes) {
    constexpr int producers = 4;
    constexpr int perProducer = 2000;
    auto [sender, receiver] = Channel<std::pair<int, int>>::create();
    std::vector<std::jthread> threads;
    for (int p = 0; p < producers; ++p) {
        // The init-capture copies the sender into the thread's own closure, which is destroyed
        // when the thread ends; that is what finally lets receive() return std::nullopt below.
        threads.emplace_back([tx = sender, p] {
            for (int i = 0; i < perProducer; ++i) ASSERT_TRUE(tx.send({p, i}));
        });
    }
    sender = {};  // only the producers' copies keep the channel open now

    std::map<int, int> nextExpected;
    int received = 0;
    while (auto item = receiver.receive()) {
        auto [producer, sequence] = *item;
        // Items of different producers may interleave freely, so the sequence is checked per
        // producer: the map starts a producer at 0 and expects 0, 1, 2 and so on up to 1999.
        EXPECT_EQ(sequence, nextExpected[producer]++) << "producer " << producer;
        ++received;
    }
    EXPECT_EQ(received, producers * perProducer);
}

TEST(ChannelTest, DeliversBufferedItemsBeforeTheEnd) {
    struct Case {
        std::string name;
        std::function<void(Channel<int>::Sender&)> end;
        std::string expectedError;  // empty: a plain end
    };
    const std::vector<Case> cases = {
        {"close", [](Channel<int>::Sender& tx) { tx.close(); }, ""},
        {"fail",
         [](Channel<int>::Sender& tx) { tx.fail(std::make_exception_ptr(std::runtime_error("disk"))); },
         "disk"},
        {"fail then close",
         [](Channel<int>::Sender& tx) {
             // The first ending decides: a close after a fail must not hide the error, and in the
             // case below a fail after a close must not add one.
             tx.fail(std::make_exception_ptr(std::runtime_error("first")));
             tx.close();
         },
         "first"},
        {"close then fail",
         [](Channel<int>::Sender& tx) {
             tx.close();
             tx.fail(std::make_exception_ptr(std::runtime_error("late")));
         },
         ""},
        {"last sender dropped", [](Channel<int>::Sender& tx) { tx = {}; }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [tx, rx] = Channel<int>::create();
        ASSERT_TRUE(tx.send(1));
        ASSERT_TRUE(tx.send(2));
        c.end(tx);
        EXPECT_FALSE(tx.send(3));

        EXPECT_EQ(rx.receive(), 1);
        EXPECT_EQ(rx.receive(), 2);
        if (c.expectedError.empty()) {
            EXPECT_EQ(rx.receive(), std::nullopt);
        } else {
            try {
                rx.receive();
                ADD_FAILURE() << "no error after the buffered items";
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(std::string(error.what()), c.expectedError);
            }
        }
        // The error counts as delivered once thrown, so even the fail cases now see a plain end.
        EXPECT_EQ(rx.receive(), std::nullopt);
    }
}

TEST(ChannelTest, FailWakesAWaitingConsumer) {
    auto [tx, rx] = Channel<int>::create();
    std::jthread producer(
        [tx = std::move(tx)] { tx.fail(std::make_exception_ptr(std::runtime_error("gone"))); });
    EXPECT_THROW(rx.receive(), std::runtime_error);
}

TEST(ChannelTest, AConsumerThatGoesAwayCancelsTheProducer) {
    struct Case {
        std::string name;
        std::function<void(Channel<int>::Receiver&)> leave;
    };
    const std::vector<Case> cases = {
        {"destroyed", [](Channel<int>::Receiver& rx) { rx = {}; }},
        {"cancel", [](Channel<int>::Receiver& rx) { rx.cancel(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [tx, rx] = Channel<int>::create();
        ASSERT_TRUE(tx.send(1));
        std::stop_token token = tx.stopToken();
        EXPECT_FALSE(token.stop_requested());

        // A producer blocked on its token wakes when the consumer leaves. (The time limit only turns a
        // missing wake-up into a failure instead of a hang.)
        bool sendAfterWake = true;
        // The copy keeps the outer tx usable for the checks after the join, and sendAfterWake
        // starts out true so that only a refused send can make it false.
        std::jthread producer([&, tx = tx] {
            std::mutex mutex;
            std::condition_variable_any never;
            std::unique_lock lock(mutex);
            never.wait_for(lock, tx.stopToken(), std::chrono::seconds(30), [] { return false; });
            sendAfterWake = tx.send(2);
        });
        c.leave(rx);
        producer.join();

        EXPECT_TRUE(token.stop_requested());
        EXPECT_FALSE(sendAfterWake);
        EXPECT_FALSE(tx.send(3));
        // The 1 sent before the consumer left must not come out any more.
        EXPECT_EQ(rx.receive(), std::nullopt);
    }
}

TEST(ChannelTest, ReceiveWithStopTokenWakesOnStop) {
    auto [tx, rx] = Channel<int>::create();
    std::stop_source stop;

    // Starts with a value, so the std::nullopt seen after the join must come from receive().
    std::optional<int> waited = -1;
    std::jthread consumer([&] { waited = rx.receive(stop.get_token()); });
    stop.request_stop();
    consumer.join();
    EXPECT_EQ(waited, std::nullopt);

    // Stop wins over buffered items, and the channel stays usable for another wait.
    ASSERT_TRUE(tx.send(7));
    // The source stays stopped, so this must return without an item and leave 7 in the buffer for
    // the receive with a fresh token below.
    EXPECT_EQ(rx.receive(stop.get_token()), std::nullopt);
    EXPECT_FALSE(tx.stopToken().stop_requested());
    tx.close();
    EXPECT_EQ(rx.receive(std::stop_source().get_token()), 7);
    EXPECT_EQ(rx.receive(std::stop_source().get_token()), std::nullopt);
}

}  // namespace
}  // namespace novra
