/*
 * Runs one background thread that owns a TelnetClient and works through queued jobs one at a time.
 * The public calls only append a Job under mutex_ and wake cv_. loop pops each job, connects
 * lazily, and stores its outcome in texts_, dump_, logs_ and the done_/failed_ counters, which the
 * getters copy or move out under the same mutex. start always calls stop first, so at most one
 * loop thread exists per worker.
 */
#include "platform/simconnect/flightgear/telnet_worker.h"

#include <chrono>
#include <utility>

#include "platform/simconnect/flightgear/net.h"

namespace sc::fg {

void TelnetWorker::start(std::uint16_t port, int timeout_ms)
{
    // Joins any earlier thread first; assigning to a still-joinable std::thread would call
    // std::terminate.
    stop();
    std::lock_guard lock(mutex_);
    // Clears the flag that stop left set. logs_, done_ and failed_ are kept from before.
    stopping_ = false;
    texts_.clear();
    dump_.reset();
    thread_ = std::thread([this, port, timeout_ms] { loop(port, timeout_ms); });
}

void TelnetWorker::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // A dropped queued dump must clear dump_pending_, or dump() would refuse every later
        // request.
        jobs_.clear();
        dump_pending_ = false;
    }
    cv_.notify_all();
    // A job in flight is not interrupted, so the join can last up to one reply timeout.
    if (thread_.joinable()) thread_.join();
}

void TelnetWorker::enqueue(Job job)
{
    {
        std::lock_guard lock(mutex_);
        if (job.kind == Job::Kind::dump) dump_pending_ = true;
        jobs_.push_back(std::move(job));
    }
    cv_.notify_all();
}

void TelnetWorker::set(const std::string& path, const std::string& value)
{
    enqueue({Job::Kind::set, path, value, 0});
}
void TelnetWorker::get(const std::string& path) { enqueue({Job::Kind::get, path, {}, 0}); }
void TelnetWorker::dump(const std::string& path)
{
    // While a dump is queued or running, a further dump request is dropped, not queued.
    if (dump_pending()) return;
    enqueue({Job::Kind::dump, path, {}, 0});
}
void TelnetWorker::run(const std::string& command) { enqueue({Job::Kind::run, command, {}, 0}); }
void TelnetWorker::wait(int ms) { enqueue({Job::Kind::wait, {}, {}, ms}); }
void TelnetWorker::reconnect() { enqueue({Job::Kind::reconnect, {}, {}, 0}); }

bool TelnetWorker::dump_pending()
{
    std::lock_guard lock(mutex_);
    return dump_pending_;
}

std::optional<std::string> TelnetWorker::take_dump()
{
    std::lock_guard lock(mutex_);
    // The moved-from optional stays engaged; reset makes the next take_dump return nothing until a
    // new dump arrives.
    auto d = std::move(dump_);
    dump_.reset();
    return d;
}

std::map<std::string, std::string> TelnetWorker::texts()
{
    std::lock_guard lock(mutex_);
    return texts_;
}

std::vector<std::string> TelnetWorker::take_logs()
{
    std::lock_guard lock(mutex_);
    return std::exchange(logs_, {});
}

std::uint64_t TelnetWorker::done()
{
    std::lock_guard lock(mutex_);
    return done_;
}

std::uint64_t TelnetWorker::failed()
{
    std::lock_guard lock(mutex_);
    return failed_;
}

bool TelnetWorker::idle()
{
    std::lock_guard lock(mutex_);
    // working_ is set under the same lock that pops a job, so there is no moment when the queue is
    // empty and a job is still unseen.
    return jobs_.empty() && !working_;
}

void TelnetWorker::log(const std::string& line)
{
    std::lock_guard lock(mutex_);
    logs_.push_back(line);
}

void TelnetWorker::loop(std::uint16_t port, int timeout_ms)
{
    TelnetClient client(timeout_ms);
    bool refused_said = false;  // one line per outage, not one per job
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            working_ = false;
            // Besides stop, enqueue's notify also wakes this wait whenever a job is added.
            cv_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            working_ = true;
        }
        if (job.kind == Job::Kind::wait) {
            std::unique_lock lock(mutex_);
            // Sleeps on cv_ so that stop ends the wait early; a notify from enqueue does not,
            // because the predicate stays false. An interrupted wait still counts as done.
            cv_.wait_for(lock, std::chrono::milliseconds(job.ms), [&] { return stopping_; });
            ++done_;
            continue;
        }
        if (job.kind == Job::Kind::reconnect) {
            // Only closes; the next non-wait job opens a new connection.
            client.close();
            std::lock_guard lock(mutex_);
            ++done_;
            continue;
        }
        std::string error;
        // The client drops its connection after a timed-out reply, so it reconnects here on the
        // following job.
        if (!client.connected()) {
            if (!client.connect(port, &error)) {
                // refused_said keeps this to one line until a connect succeeds again; each job
                // during the outage counts as failed and is discarded.
                if (!refused_said) log("FlightGear telnet: " + error + "; property writes are not performed");
                refused_said = true;
                std::lock_guard lock(mutex_);
                ++failed_;
                // Without this, a failed dump would block all later dumps.
                if (job.kind == Job::Kind::dump) dump_pending_ = false;
                continue;
            }
            refused_said = false;
        }
        bool ok = true;
        std::string what;
        switch (job.kind) {
        case Job::Kind::set: {
            what = "set " + job.path + " " + job.value;
            auto r = client.set(job.path, job.value, &error);
            ok = r.has_value();
            if (ok) {
                std::lock_guard lock(mutex_);
                // Stores the value read back, which may differ from the value sent.
                texts_[job.path] = *r;
            }
            break;
        }
        case Job::Kind::get: {
            what = "get " + job.path;
            auto r = client.get(job.path, &error);
            ok = r.has_value();
            if (ok) {
                std::lock_guard lock(mutex_);
                texts_[job.path] = *r;
            }
            break;
        }
        case Job::Kind::dump: {
            what = "dump " + job.path;
            auto r = client.dump(job.path, &error);
            ok = r.has_value();
            std::lock_guard lock(mutex_);
            // A failed dump leaves any earlier, untaken document in dump_.
            if (ok) dump_ = std::move(*r);
            dump_pending_ = false;
            break;
        }
        case Job::Kind::run:
            what = "run " + job.path;
            ok = client.run(job.path, &error);
            break;
        case Job::Kind::wait:
        case Job::Kind::reconnect: break;
        }
        if (!ok) log("FlightGear telnet: " + what + ": " + error);
        std::lock_guard lock(mutex_);
        ++(ok ? done_ : failed_);
    }
}

}  // namespace sc::fg
