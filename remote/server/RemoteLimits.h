#pragma once

#include <functional>
#include <QDeadlineTimer>
#include <QtGlobal>

// The bounds of the remote server: sizes, counts and times. The shipped server always uses these
// values; a test shortens the times so that it can wait for them, and drives the clock of the
// wrong codes' slow-down itself.
struct TRemoteLimits {
    int Connections = 32;          // open at once
    int ConnectionsPerAddress = 8; // open at once from one client address
    int RequestsUnderWay = 4;      // HTTP requests of one client address waiting for their run
    int PressesUnderWay = 4;       // runs of one WebSocket under way
    qsizetype HeaderBytes = 8 * 1024;
    qsizetype BodyBytes = 4 * 1024;
    qsizetype MessageBytes = 4 * 1024;       // a WebSocket message
    qsizetype UnsentBytes = 256 * 1024;      // a WebSocket's data not yet taken by the network
    int WholeRequestMs = 10 * 1000;          // from the first byte of a request to its last
    int IdleMs = 30 * 1000;                  // a connection with no request under way
    int PingMs = 10 * 1000;
    int PongMs = 30 * 1000;                  // a WebSocket that has not answered a ping
    int FirstWrongCodeDelayMs = 1000;        // doubling with every wrong code of an address
    int LastWrongCodeDelayMs = 60 * 1000;
    int StatusPollMs = 1000;                 // how often the line's status is compared
    int RefusalLogMs = 1000;                 // a refused request told, the next ones counted
    int KeptJobs = 16;                       // ended jobs kept for GET /api/v1/jobs/N
    int Sessions = 64;                       // open at once; a new one ends the oldest
    // The milliseconds of a steady clock, which the slow-down of wrong codes counts in.
    std::function<qint64()> Clock = [] { return QDeadlineTimer::current().deadline(); };
};
