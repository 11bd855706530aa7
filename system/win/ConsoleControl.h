#pragma once

// The console's control handler that TerminationRequest sets for a console program: Ctrl-C,
// Ctrl-Break, the console closed, the user logging off and the system shutting down become its
// Requested signal. The system calls it on a thread of its own.

#include <windows.h>

// TRUE when the event became a request; FALSE for an event that no TerminationRequest catches,
// which the system then handles as it does by default (it ends the program). After a closed
// console, a log-off or a shutdown the system ends the program once the handler returns: the
// handler returns only once the catching object is gone (the run has ended in order), or after
// ConsoleClosingBoundMs.
BOOL WINAPI OnConsoleControl(DWORD controlType);

// Within the five seconds that Windows gives a program after its console closed.
inline constexpr DWORD ConsoleClosingBoundMs = 4000;
