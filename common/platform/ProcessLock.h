// A lock that only a live process can hold: the system's own lock on a file,
// which ends with the process however it ends (killed, crashed, the power
// cut), so a file left behind is free whatever it holds. What the holder
// writes into the file (its process number) only tells others who it is.
#pragma once

#include <QString>

#include <cstdint>

namespace Platform {

class ProcessLock
{
public:
    enum class Result {
        Held,     // this object holds it
        Busy,     // a live process holds it: holder() names it when it can
        NotAFile, // a folder, a link or another thing that is no plain file
                  // stands in its place; it is neither removed nor written
                  // through
        NoFolder, // the folder it belongs in is missing
        Denied,   // the file or its folder may not be written
        Failed,   // any other refusal of the system: systemError()
    };

    // Tries to take the lock of the file `winPath` at once, creating the
    // file when it is missing.
    explicit ProcessLock(const QString &winPath);
    // Lets go of the lock and removes the file, unless something else stands
    // in its place by then or, on Windows, another run has it open.
    ~ProcessLock();
    ProcessLock(const ProcessLock &) = delete;
    ProcessLock &operator=(const ProcessLock &) = delete;

    Result result() const { return m_result; }
    // Busy: the process number its holder wrote, 0 when none can be read.
    qint64 holder() const { return m_holder; }
    // Failed: the system's error number (errno, or GetLastError on Windows).
    long systemError() const { return m_error; }

private:
    QString m_hostPath;
    std::intptr_t m_handle = -1; // a file descriptor, or a Windows HANDLE
    Result m_result = Result::Failed;
    qint64 m_holder = 0;
    long m_error = 0;
};

} // namespace Platform
