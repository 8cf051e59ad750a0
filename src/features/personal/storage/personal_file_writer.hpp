#pragma once

// Where the personal progress file's writes run. A store given a writer hands it the file work of each write
// (temporary file, read-back, backup, commit) and returns at once; the writer runs the work in the order it was
// posted, so a later write is never overtaken by an earlier one. PersonalFileWorker runs it on a thread of its
// own; a test may post to a writer of its own that runs the work when it chooses.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Quorvane::Pellowick::Features::Personal::Storage {

class IPersonalFileWriter {
public:
    virtual ~IPersonalFileWriter() = default;
    // Queues `work` behind everything posted before it. The work handles its own errors.
    virtual void Post(std::function<void()> work) = 0;
    // Returns once everything posted so far has run.
    virtual void Wait() = 0;
};

// One thread running the posted work in order; destroying the worker waits for the last of it.
class PersonalFileWorker final : public IPersonalFileWriter {
public:
    PersonalFileWorker();
    PersonalFileWorker(const PersonalFileWorker&) = delete;
    PersonalFileWorker& operator=(const PersonalFileWorker&) = delete;
    ~PersonalFileWorker() override;

    void Post(std::function<void()> work) override;
    void Wait() override;

private:
    void Run();

    std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<std::function<void()>> _queue;
    bool _running = false;  // a work taken from the queue has not returned yet
    bool _stopping = false;
    std::thread _thread;  // last: started once the rest is ready
};

}  // namespace Quorvane::Pellowick::Features::Personal::Storage
