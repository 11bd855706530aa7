#pragma once

// What the PJLink face allows each client: the tests shorten the times; the face runs with the
// defaults.

struct TPjlinkLimits {
    // A connection that has sent no command for this long is closed, as a PJLink projector does.
    int IdleMs = 30000;
    // Connections served at once on one projector's port; one more is closed at once.
    int ConnectionsPerPort = 8;
    // Command lines of one connection received and not answered yet; while so many wait, the
    // face reads no more of that connection, so that a flood waits in the client's own buffers.
    int WaitingLines = 4;
    // A wrong password's answer, and the end of its connection, come this long after it, so that
    // passwords cannot be tried fast: with 8 connections on each of 16 ports, 128 a second.
    int WrongPasswordAnswerMs = 1000;
    // After a refused connection, the day's log only counts those that follow for this long.
    int RefusalLogMs = 1000;
};
