#pragma once

// A cap on the size of every file the process writes, for as long as it lives: a write past it
// fails (EFBIG), as on a full disk, whoever the process runs as. A save cut short this way shows
// whether a good file already in its place survives. Windows has no such cap: there the tests
// that need one are skipped (Available).

#ifdef _WIN32

class FileSizeLimit
{
public:
    static constexpr bool Available = false;
    explicit FileSizeLimit(long long) {}
    bool IsActive() const { return false; }
};

#else

#include <csignal>
#include <sys/resource.h>

class FileSizeLimit
{
public:
    static constexpr bool Available = true;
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

#endif
