#pragma once

// `quorvanectl status`: which program holds which line, since when, and what runs on it, asked
// of each owner on its line's socket. The lines are those of the ports given, else of every port
// 1..16 as the settings assign them; each line once, however many ports lead to it.

#include "CtlOutput.h"
#include "CtlRequest.h"
#include "PortDevice.h"

#include <QList>

// A line for people, or a JSON object for programs, per line held; exit status 0.
int TellLineOwners(const TCtlRequest& request, const PortSettings& ports, QList<int> portNumbers,
                   TCtlOutput& output);
