#pragma once
// Locks and worker threads.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

// A recursive lock (the owning thread may lock again). The name is not stored.
class CMutex {
public:
    explicit CMutex(const char* name = nullptr) {}
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;
    bool Lock()
    {
        m_mutex.lock();
        return true;
    }
    int Unlock()
    {
        m_mutex.unlock();
        return 0;
    }

private:
    std::recursive_mutex m_mutex;
};

// A worker thread with a stop request. Owners stop it by locking the
// termination mutex, setting stopRequested, unlocking, then Join().
class CThread {
public:
    using Function = uint32_t (*)(CThread* thread);
    CThread();
    ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // False (last error EBUSY) while the thread of an earlier start still runs.
    bool Start(Function function, void* data);
    void Join();

    int32_t lastError = 0;
    std::atomic<bool> stopRequested = false; // set by the owner, read by the worker
    std::atomic<bool> running = false;
    void* data = nullptr;
    Function function = nullptr;
    CMutex* terminationMutex;

private:
    static void EntryPoint(CThread* thread);
    std::thread m_handle;
};

// The main-thread marker: true on the thread that ran Thread_MarkMainThread.
void Thread_MarkMainThread();
bool Thread_IsMainThread();
