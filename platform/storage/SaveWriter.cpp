#include "platform/storage/SaveWriter.h"

#include <algorithm>
#include <cstdio>

namespace tw {

namespace {

template <typename Container>
auto FindName(Container& entries, std::string_view name) {
    return std::find_if(entries.begin(), entries.end(),
                        [name](const auto& e) { return e.name == name; });
}

}  // namespace

SaveWriter::SaveWriter(WriteFile write, std::string label)
    : write_(std::move(write)), label_(std::move(label)) {
#ifndef __EMSCRIPTEN__  // the page has no threads: Flush writes there, between frames
    thread_ = std::thread([this] { Run(); });
#endif
}

SaveWriter::~SaveWriter() {
    Flush();
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    for (const Entry& e : queue_) {
        std::fprintf(stderr, "%s: %s was not saved: %s\n", label_.c_str(), e.name.c_str(),
                     e.error.empty() ? "it waited behind a save that failed" : e.error.c_str());
    }
}

void SaveWriter::Request(std::string_view name, std::vector<uint8_t> bytes) {
    if (auto it = FindName(staged_, name); it != staged_.end()) {
        staged_.erase(it);
    }
    staged_.push_back({std::string(name), std::move(bytes), {}});
}

void SaveWriter::Publish() {
    if (staged_.empty()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        for (Entry& e : staged_) {
            if (auto it = FindName(queue_, e.name); it != queue_.end()) {
                queue_.erase(it);
            }
            queue_.push_back(std::move(e));
        }
        // A new save is the moment to try a failed one again.
        stalled_ = false;
    }
    staged_.clear();
    wake_.notify_one();
}

void SaveWriter::Flush() {
    Publish();
    std::unique_lock lock(mutex_);
    if (IdleLocked()) {
        return;
    }
    ++waits_;
    const uint64_t failuresBefore = failures_;
    stalled_ = false;
    if (!thread_.joinable()) {
        while (!queue_.empty() && !stalled_)
            WriteFront(lock);
        return;
    }
    wake_.notify_one();
    done_.wait(lock, [&] { return IdleLocked() || failures_ != failuresBefore; });
}

size_t SaveWriter::Pending() const {
    std::lock_guard lock(mutex_);
    size_t n = queue_.size() + (inFlight_ ? 1 : 0);
    for (const Entry& e : staged_) {
        // A staged save of a file already queued replaces it: one save, not two.
        const bool queued = FindName(queue_, e.name) != queue_.end();
        n += queued ? 0 : 1;
    }
    return n;
}

std::optional<std::vector<uint8_t>> SaveWriter::PendingBytes(std::string_view name) const {
    if (auto it = FindName(staged_, name); it != staged_.end()) {
        return it->bytes;
    }
    std::lock_guard lock(mutex_);
    if (auto it = FindName(queue_, name); it != queue_.end()) {
        return it->bytes;
    }
    if (inFlight_ && inFlight_->name == name) {
        return inFlight_->bytes;
    }
    return std::nullopt;
}

std::vector<std::string> SaveWriter::PendingNames() const {
    std::vector<std::string> names;
    for (const Entry& e : staged_) {
        names.push_back(e.name);
    }
    std::lock_guard lock(mutex_);
    for (const Entry& e : queue_) {
        names.push_back(e.name);
    }
    if (inFlight_) {
        names.push_back(inFlight_->name);
    }
    return names;
}

void SaveWriter::Cancel(std::string_view name) {
    if (auto it = FindName(staged_, name); it != staged_.end()) {
        staged_.erase(it);
    }
    std::unique_lock lock(mutex_);
    if (auto it = FindName(queue_, name); it != queue_.end()) {
        queue_.erase(it);
    }
    if (inFlight_ && inFlight_->name == name) {
        inFlightCancelled_ = true;
        done_.wait(lock, [&] { return !inFlight_ || inFlight_->name != name; });
    }
}

uint64_t SaveWriter::written() const {
    std::lock_guard lock(mutex_);
    return written_;
}

uint64_t SaveWriter::failures() const {
    std::lock_guard lock(mutex_);
    return failures_;
}

void SaveWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || (!queue_.empty() && !stalled_); });
        if (queue_.empty() || stalled_) {
            return;  // stopping, with nothing that can be written
        }
        WriteFront(lock);
    }
}

void SaveWriter::WriteFront(std::unique_lock<std::mutex>& lock) {
    inFlight_ = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    // Only this thread changes inFlight_, and only under the lock; readers copy the bytes
    // under the lock, so reading them here without it is safe.
    const Status result = write_(inFlight_->name, inFlight_->bytes);
    lock.lock();
    if (result) {
        ++written_;
    } else {
        ++failures_;
        inFlight_->error = result.error();
        std::fprintf(stderr, "%s: %s; kept, and tried again at the next save\n", label_.c_str(),
                     result.error().c_str());
        // Back to the front, so nothing asked for after it overtakes it; a newer save of
        // the same file already queued makes these bytes stale, and a cancelled one is
        // not wanted at all.
        if (!inFlightCancelled_ && FindName(queue_, inFlight_->name) == queue_.end()) {
            queue_.push_front(std::move(*inFlight_));
            stalled_ = true;
        }
    }
    inFlight_.reset();
    inFlightCancelled_ = false;
    done_.notify_all();
}

}  // namespace tw
