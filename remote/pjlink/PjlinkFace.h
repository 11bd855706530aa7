#pragma once

// The desk's PJLink face: every projector of the desk's range is a PJLink Class 1 projector on a
// TCP port of its own, the projector at address n on the base port + n - 1 (4352 for address 1
// by default). Each connection is served on its own (TPjlinkConnection); a port serves a bounded
// number at once and closes one more at once.

#include "PjlinkLimits.h"

#include <memory>
#include <RemoteFaces.h>

// The face for desk, which must outlive it.
std::unique_ptr<TPjlinkServer> MakePjlinkFace(TRemoteDesk& desk, const TPjlinkLimits& limits = {});
