#pragma once
// A few threads that take work from one queue, a thread per core: decoding and fitting a
// photograph is work of its own, so photographs are measured side by side.
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class Workers {
public:
    // threads 0: one per core.
    explicit Workers(int threads);
    // Waits for the work queued to be done.
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    int Count() const { return int(threads_.size()); }

    // Queues the work; its result (or its exception) comes through the future.
    template <typename Work>
    auto Run(Work work) -> std::future<decltype(work())>
    {
        using Result = decltype(work());
        auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
        std::future<Result> result = task->get_future();
        Queue([task] { (*task)(); });
        return result;
    }

private:
    void Queue(std::function<void()> job);
    void Serve();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};
