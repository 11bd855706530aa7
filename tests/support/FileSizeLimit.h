#pragma once

// A cap on the size of every file the process writes, for as long as it lives: a write past it
// fails (EFBIG), as on a full disk, whoever the process runs as. A save cut short this way shows
// whether a good file already in its place survives.

#include <csignal>
#include <sys/resource.h>

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous);
        // The write fails with an error instead of ending the process.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit capped{bytes, previous.rlim_max};
        active = setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool IsActive() const { return active; }

private:
    rlimit previous{};
    void (*previousHandler)(int) = SIG_DFL;
    bool active = false;
};
