/*
 * Saves move through staged_, frames_ and inFlight_, with failed_ holding a batch that commit_
 * refused until it is tried again. Staging touches only staged_ and its index stagedAt_, which
 * must change together and need no lock. Publish turns staged_ into one entry of frames_, and from
 * there on mutex_ guards the state shared with the writer thread. CommitPending lets go of the
 * lock while commit_ runs, so new frames can be handed over during a slow write. Flush and Cancel
 * sleep on done_ until a commit reports its end, while Run sleeps on wake_ until there is work or
 * a stop.
 */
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

// `newer` over `into`: each file keeps its place and takes the newer bytes.
void MergeInto(std::vector<FileSave>& into, std::vector<FileSave>&& newer) {
    // With A1, B1 in `into` and B2, C1 in `newer`, the result is A1, B2, C1. The whole entry is
    // replaced, so a removal overrides older bytes and a later save overrides a removal.
    for (FileSave& f : newer) {
        if (auto it = FindName(into, f.name); it != into.end())
            *it = std::move(f);
        else
            into.push_back(std::move(f));
    }
}

bool Drop(std::vector<FileSave>& files, std::string_view name) {
    auto it = FindName(files, name);
    if (it == files.end())
        return false;
    files.erase(it);
    return true;
}

}  // namespace

SaveWriter::SaveWriter(CommitFiles commit, std::string label, bool thread)
    : commit_(std::move(commit)), label_(std::move(label)), threaded_(thread) {
    if (threaded_)
        thread_ = std::thread([this] { Run(); });
}

SaveWriter::~SaveWriter() {
    Flush();
    if (threaded_) {
        {
            // Setting stop_ under the lock keeps the thread from missing it between testing its
            // condition and going to sleep.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    if (!summaryGiven_) {
        for (const std::string& line : FailureSummary())
            std::fprintf(stderr, "%s: %s\n", label_.c_str(), line.c_str());
    }
}

bool SaveWriter::Unstage(std::string_view name) {
    auto it = stagedAt_.find(name);
    if (it == stagedAt_.end())
        return false;
    const size_t at = it->second;
    staged_.erase(staged_.begin() + static_cast<std::ptrdiff_t>(at));
    stagedAt_.erase(it);
    // Every file behind the gap moved down by one, so its index must follow: dropping A from A, B,
    // C leaves B at 0 and C at 1.
    for (size_t i = at; i < staged_.size(); ++i)
        stagedAt_.find(staged_[i].name)->second = i;
    return true;
}

// A file staged again in the same frame leaves its place and goes last with the newer bytes.
void SaveWriter::Stage(std::string_view name, std::vector<uint8_t> bytes, bool removed) {
    Unstage(name);
    // The size before the push is the new entry's index, so this has to come after Unstage and
    // before push_back.
    stagedAt_.emplace(std::string(name), staged_.size());
    staged_.push_back({std::string(name), std::move(bytes), removed});
}

void SaveWriter::Request(std::string_view name, std::vector<uint8_t> bytes) {
    Stage(name, std::move(bytes), false);
}

void SaveWriter::Remove(std::string_view name) {
    Stage(name, {}, true);
}

void SaveWriter::Publish() {
    // Leaving here also keeps stalled_ set, so frames without saves do not retry a failed commit
    // over and over.
    if (staged_.empty())
        return;
    {
        std::lock_guard lock(mutex_);
        frames_.push_back(std::move(staged_));
        // A new save is the moment to try a failed one again.
        stalled_ = false;
    }
    // A moved-from vector has no guaranteed content; clearing it makes the next frame start empty,
    // in step with stagedAt_.
    staged_.clear();
    stagedAt_.clear();
    if (threaded_)
        wake_.notify_one();
}

void SaveWriter::Flush() {
    Publish();
    std::unique_lock lock(mutex_);
    if (IdleLocked())
        return;
    ++waits_;
    // Read under the lock that the wait below releases, so a failure from here on is noticed.
    const uint64_t failuresBefore = failures_;
    stalled_ = false;
    if (!threaded_) {
        lock.unlock();
        // CommitPending takes the lock itself. It returns false on failure as well as when nothing
        // is left, so a failing device cannot keep this loop running.
        while (CommitPending()) {
        }
        return;
    }
    wake_.notify_one();
    // A failed commit leaves its files in failed_, so waiting for idleness alone might never end.
    done_.wait(lock, [&] { return IdleLocked() || failures_ != failuresBefore; });
}

bool SaveWriter::CommitPending() {
    std::unique_lock lock(mutex_);
    if (committing_ || !WorkLocked())
        return false;
    // The failed files go in first and the frames follow oldest to newest, so the latest request
    // wins: failed A1 with frames A2 and A3 commits A3.
    Frame merged = std::move(failed_);
    failed_.clear();
    for (Frame& frame : frames_)
        MergeInto(merged, std::move(frame));
    frames_.clear();
    committing_ = true;
    // Filled before the lock is released, so queries still find these files while they are being
    // written.
    inFlight_ = std::move(merged);
    lock.unlock();
    // Only a commit changes inFlight_, and only under the lock; readers copy the bytes under
    // the lock, so reading them here without it is safe.
    const Result<size_t> result = commit_(*inFlight_);
    lock.lock();
    const bool ok = result.ok();
    if (ok) {
        written_ += result.value();
        ++commits_;
    } else {
        ++failures_;
        if (failureKinds_.empty()) {
            std::fprintf(stderr, "%s: %s; kept, and tried again at the next save\n", label_.c_str(),
                         result.error().c_str());
        }
        ++failureKinds_[result.error()];
        // Tried again under the newer bytes of the frames handed over since; a file deleted
        // while it was being written is not wanted at all.
        failed_ = std::move(*inFlight_);
        for (const std::string& name : cancelledInFlight_)
            Drop(failed_, name);
        stalled_ = true;
    }
    // Reset before the notification and under the same lock, because both Flush and Cancel test
    // inFlight_ when they wake.
    inFlight_.reset();
    cancelledInFlight_.clear();
    committing_ = false;
    done_.notify_all();
    return ok;
}

size_t SaveWriter::Pending() const {
    // A set counts a file once even if it is staged and in flight together. Its views point into
    // the stored entries, so the lock is held while they are compared.
    std::set<std::string_view> names;
    for (const FileSave& f : staged_)
        names.insert(f.name);
    std::lock_guard lock(mutex_);
    for (const Frame& frame : frames_)
        for (const FileSave& f : frame)
            names.insert(f.name);
    for (const FileSave& f : failed_)
        names.insert(f.name);
    if (inFlight_)
        for (const FileSave& f : *inFlight_)
            names.insert(f.name);
    return names.size();
}

std::optional<FileSave> SaveWriter::PendingSave(std::string_view name) const {
    // The search runs from newest to oldest: staged, frames from the back, then the batch in
    // flight or the failed one, which are never both filled. A removal is returned as an entry
    // too, so an empty result means nothing is pending.
    if (auto it = stagedAt_.find(name); it != stagedAt_.end())
        return staged_[it->second];
    std::lock_guard lock(mutex_);
    for (auto frame = frames_.rbegin(); frame != frames_.rend(); ++frame)
        if (auto it = FindName(*frame, name); it != frame->end())
            return *it;
    if (inFlight_)
        if (auto it = FindName(*inFlight_, name); it != inFlight_->end())
            return *it;
    if (auto it = FindName(failed_, name); it != failed_.end())
        return *it;
    return std::nullopt;
}

std::vector<std::string> SaveWriter::PendingNames() const {
    std::vector<std::string> names;
    for (const FileSave& f : staged_)
        names.push_back(f.name);
    std::lock_guard lock(mutex_);
    for (const Frame& frame : frames_)
        for (const FileSave& f : frame)
            names.push_back(f.name);
    for (const FileSave& f : failed_)
        names.push_back(f.name);
    if (inFlight_)
        for (const FileSave& f : *inFlight_)
            names.push_back(f.name);
    return names;
}

void SaveWriter::Cancel(std::string_view name) {
    Unstage(name);
    std::unique_lock lock(mutex_);
    for (Frame& frame : frames_)
        Drop(frame, name);
    // An emptied frame would still count as work and cause a commit of no files.
    std::erase_if(frames_, [](const Frame& f) { return f.empty(); });
    Drop(failed_, name);
    if (inFlight_ && FindName(*inFlight_, name) != inFlight_->end()) {
        cancelledInFlight_.emplace(name);
        // The write cannot be called back and may still succeed, so the caller's own delete has to
        // come after this wait.
        done_.wait(lock, [&] { return !inFlight_; });
    }
}

uint64_t SaveWriter::written() const {
    std::lock_guard lock(mutex_);
    return written_;
}

uint64_t SaveWriter::commits() const {
    std::lock_guard lock(mutex_);
    return commits_;
}

uint64_t SaveWriter::failures() const {
    std::lock_guard lock(mutex_);
    return failures_;
}

std::vector<std::string> SaveWriter::FailureSummary() {
    summaryGiven_ = true;
    std::vector<std::string> lines;
    {
        // The lock ends with this block because Unsaved locks the same mutex again through
        // PendingNames.
        std::lock_guard lock(mutex_);
        for (const auto& [message, times] : failureKinds_)
            lines.push_back(message + " (" + std::to_string(times) +
                            (times == 1 ? " time)" : " times)"));
    }
    if (const std::vector<std::string> unsaved = Unsaved(); !unsaved.empty()) {
        std::string line = "not saved:";
        for (const std::string& name : unsaved)
            line += " " + name;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> SaveWriter::Unsaved() const {
    std::vector<std::string> names = PendingNames();
    // std::unique drops only neighbouring duplicates, so the names must be sorted first.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

void SaveWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || WorkLocked(); });
        // Work is tested before leaving, so frames already handed over are still committed after a
        // stop; files of a stalled failure are not tried again.
        if (!WorkLocked())
            return;  // stopping, with nothing that can be written
        lock.unlock();
        CommitPending();
        lock.lock();
    }
}

}  // namespace tw
