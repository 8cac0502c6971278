#pragma once
// A fixed set of worker threads that run submitted tasks in submission order, and parallelFor, which spreads
// the indices of a loop over the calling thread plus a bounded number of helpers.

#include <concepts>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace novra {

namespace detail {

// A move-only nullary callable; std::function would demand copyable tasks.
class PoolTask {
public:
    PoolTask() = default;
    template <class F>
    requires(!std::same_as<std::decay_t<F>, PoolTask>) explicit PoolTask(F fn)
        : impl_(std::make_unique<Impl<F>>(std::move(fn))) {}

    void operator()() { impl_->run(); }

private:
    struct Base {
        virtual ~Base() = default;
        virtual void run() = 0;
    };
    template <class F>
    struct Impl final : Base {
        explicit Impl(F f) : fn(std::move(f)) {}
        void run() override { fn(); }
        F fn;
    };
    std::unique_ptr<Base> impl_;
};

}  // namespace detail

class WorkPool;

// Runs body(i) for every i in [0, count) with at most `width` bodies at once: the calling thread works on
// indices itself and up to width - 1 tasks of `pool` help. Once `stop` is requested or a body has thrown, no
// new index is handed out. Returns when every body that started has finished, then rethrows the first
// exception a body threw. Safe to call from a task of `pool`: the caller never waits for a helper that has
// not started, so a busy pool only means fewer helpers. A width of 0 counts as 1.
void parallelFor(WorkPool& pool, std::size_t width, std::size_t count,
                 const std::function<void(std::size_t)>& body, std::stop_token stop = {});

// As above with width - 1 threads of its own instead of a pool's tasks.
void parallelFor(std::size_t width, std::size_t count, const std::function<void(std::size_t)>& body,
                 std::stop_token stop = {});

class WorkPool {
public:
    // The number of hardware threads, at least 1.
    static std::size_t defaultThreadCount();

    // Starts `threadCount` workers (at least 1).
    explicit WorkPool(std::size_t threadCount = defaultThreadCount());
    // Runs every task already submitted, then joins the workers. Must not run on one of its own workers.
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    std::size_t threadCount() const { return workers_.size(); }
    // True on the threads of this pool.
    bool isWorkerThread() const;

    // Queues `fn`; the future gives its result or rethrows what it threw.
    template <class F>
    [[nodiscard]] std::future<std::invoke_result_t<F&>> submit(F fn) {
        std::packaged_task<std::invoke_result_t<F&>()> task(std::move(fn));
        auto result = task.get_future();
        enqueue(detail::PoolTask([task = std::move(task)]() mutable { task(); }));
        return result;
    }

    // Queues `fn`; when it is done, `completion` is called on the same worker with a ready std::future of its
    // result (get() gives the value or rethrows). A completion must not throw.
    template <class F, class Completion>
    void submit(F fn, Completion completion) {
        enqueue(detail::PoolTask([fn = std::move(fn), completion = std::move(completion)]() mutable {
            std::packaged_task<std::invoke_result_t<F&>()> task(std::move(fn));
            auto result = task.get_future();
            task();
            completion(std::move(result));
        }));
    }

private:
    friend void parallelFor(WorkPool&, std::size_t, std::size_t, const std::function<void(std::size_t)>&,
                            std::stop_token);

    void enqueue(detail::PoolTask task);
    void workLoop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<detail::PoolTask> queue_;
    bool stopping_ = false;
    std::vector<std::jthread> workers_;
};

}  // namespace novra
