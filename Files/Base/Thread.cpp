#include "Files/Base/Thread.h"

#include <cerrno>
#include <system_error>

namespace {
thread_local bool t_isMainThread = false;
}

CThread::CThread() : terminationMutex(new CMutex("TermMutex")) {}

CThread::~CThread()
{
    if (m_handle.joinable())
        m_handle.join();
    delete terminationMutex;
}

bool CThread::Start(Function threadFunction, void* threadData)
{
    // One thread per CThread at a time: a second start while the first still
    // runs is refused; a finished one is joined before the next begins.
    if (m_handle.joinable()) {
        if (running) {
            lastError = EBUSY;
            return false;
        }
        m_handle.join();
    }
    data = threadData;
    function = threadFunction;
    running = true;
    try {
        m_handle = std::thread(&CThread::EntryPoint, this);
    } catch (const std::system_error& error) {
        lastError = error.code().value();
        running = false;
        return false;
    }
    lastError = 0;
    return true;
}

void CThread::EntryPoint(CThread* thread)
{
    t_isMainThread = false;
    thread->function(thread);
    thread->running = false;
}

void CThread::Join()
{
    if (m_handle.joinable())
        m_handle.join();
}

void Thread_MarkMainThread() { t_isMainThread = true; }
bool Thread_IsMainThread() { return t_isMainThread; }
