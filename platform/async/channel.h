#pragma once
// An unbounded first-in first-out channel from any number of producers to one consumer. The producer side
// ends it with close() or fail(); a consumer that goes away cancels the producers through their stop token.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace novra {

template <class T>
class Channel {
    struct State {
        std::mutex mutex;
        std::condition_variable_any changed;
        std::deque<T> items;
        bool closed = false;
        bool consumerGone = false;
        std::exception_ptr failure;
        std::size_t senders = 1;
        std::stop_source producerStop;
    };

public:
    // The producer side. Copies share the channel; when the last copy goes away without closing it, the
    // channel is closed, so a forgotten close() cannot leave the consumer waiting forever.
    class Sender {
    public:
        // Belongs to no channel: send() returns false and the stop token never fires.
        Sender() = default;
        Sender(const Sender& other) : state_(other.state_) {
            if (state_) {
                std::lock_guard lock(state_->mutex);
                ++state_->senders;
            }
        }
        Sender(Sender&& other) noexcept = default;
        Sender& operator=(Sender other) noexcept {
            std::swap(state_, other.state_);
            return *this;
        }
        ~Sender() { release(); }

        // Queues `value` without waiting. False (and `value` dropped) once the channel was closed or
        // failed, or its consumer went away.
        bool send(T value) const {
            if (!state_) return false;
            {
                std::lock_guard lock(state_->mutex);
                if (state_->closed || state_->consumerGone) return false;
                state_->items.push_back(std::move(value));
            }
            state_->changed.notify_all();
            return true;
        }

        // Ends the channel: the consumer receives what is buffered, then nothing. Later ends are ignored.
        void close() const { finish(nullptr); }

        // Ends the channel with an error: the consumer receives what is buffered, then `error` is
        // rethrown from its receive(). A null `error` is a plain close().
        void fail(std::exception_ptr error) const { finish(std::move(error)); }

        // Requested when the consumer is destroyed or calls cancel(). Long producers check it between items.
        std::stop_token stopToken() const {
            return state_ ? state_->producerStop.get_token() : std::stop_token{};
        }

    private:
        friend class Channel;
        explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}

        void finish(std::exception_ptr error) const {
            if (!state_) return;
            {
                std::lock_guard lock(state_->mutex);
                if (state_->closed) return;
                state_->closed = true;
                state_->failure = std::move(error);
            }
            state_->changed.notify_all();
        }

        void release() {
            if (!state_) return;
            bool last = false;
            {
                std::lock_guard lock(state_->mutex);
                last = --state_->senders == 0;
            }
            if (last) finish(nullptr);
            state_.reset();
        }

        std::shared_ptr<State> state_;
    };

    // The consumer side; one per channel. Destroying it cancels the channel.
    class Receiver {
    public:
        // Belongs to no channel: receive() returns nullopt at once.
        Receiver() = default;
        Receiver(Receiver&& other) noexcept = default;
        Receiver& operator=(Receiver&& other) noexcept {
            if (this != &other) {
                cancel();
                state_ = std::move(other.state_);
            }
            return *this;
        }
        ~Receiver() { cancel(); }

        // The next item, waiting for one while the channel is open. Once the channel is ended and drained:
        // rethrows the error it failed with (once), otherwise, and after that, nullopt.
        std::optional<T> receive() {
            if (!state_) return std::nullopt;
            std::unique_lock lock(state_->mutex);
            state_->changed.wait(lock, [&] { return !state_->items.empty() || state_->closed; });
            return takeLocked();
        }

        // As receive(), but nullopt as soon as `stop` is requested, even with items buffered. The channel
        // stays as it is; drop the receiver to cancel the producers.
        std::optional<T> receive(std::stop_token stop) {
            if (!state_ || stop.stop_requested()) return std::nullopt;
            std::unique_lock lock(state_->mutex);
            if (!state_->changed.wait(lock, stop, [&] { return !state_->items.empty() || state_->closed; })) {
                return std::nullopt;
            }
            return takeLocked();
        }

        // Stops listening: buffered items are dropped, later sends fail and the producers' stop token is
        // requested. The receiver then belongs to no channel.
        void cancel() {
            if (!state_) return;
            std::deque<T> dropped;
            {
                std::lock_guard lock(state_->mutex);
                state_->consumerGone = true;
                dropped.swap(state_->items);
                state_->failure = nullptr;
            }
            // Outside the lock: stop callbacks run here and may touch the channel.
            state_->producerStop.request_stop();
            state_.reset();
        }

    private:
        friend class Channel;
        explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}

        std::optional<T> takeLocked() {
            if (!state_->items.empty()) {
                std::optional<T> item(std::move(state_->items.front()));
                state_->items.pop_front();
                return item;
            }
            if (state_->failure) std::rethrow_exception(std::exchange(state_->failure, nullptr));
            return std::nullopt;
        }

        std::shared_ptr<State> state_;
    };

    // A new open channel: its producer side and its consumer side.
    static std::pair<Sender, Receiver> create() {
        auto state = std::make_shared<State>();
        return {Sender(state), Receiver(state)};
    }
};

}  // namespace novra
