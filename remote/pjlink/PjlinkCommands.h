#pragma once

// What each PJLink Class 1 command does on a projector of the line, which the desk drives:
//
//   AVMT 11, 31      the beam off (there is no sound to mute); AVMT 10, 30 the beam on;
//                    AVMT 20, 21 out of parameter
//   AVMT ?           the beam as last switched through any face (31 off, 30 on); unavailable
//                    while none has switched it since the line opened
//   INPT 11, 12      selects source 3 or source 93; INPT ? reads the projector's source
//                    (unavailable when it is neither); INST ? lists 11 and 12
//   POWR 0, 1        out of parameter: the line does not switch the power;
//   POWR ?           unavailable: the line cannot tell the power
//   ERST ?           reads the projector's source: 000000 when it answers, an error of kind
//                    "other" (000002) when it does not, a warning (000001) when it refuses
//   LAMP ?           undefined: no lamp
//   NAME ?, INF1 ?, INF2 ?, INFO ?, CLSS ?  the projector's address, Barco, 708, its address on
//                    the RS-232 line, class 1
//
// A command that goes to the projector answers ERR4 when it does not answer, and ERR3 while a
// block program or scan keeps the line, or when the projector refuses.

#include "PjlinkLine.h"

#include <QByteArray>
#include <QJsonObject>
#include <RemoteFaces.h>

// One command's step: an answer at once, or a request for the desk and how its result answers.
struct TPjlinkStep {
    // The answer's parameter when the command needs nothing of the line.
    QByteArray Answer;
    // Otherwise the request ({"command":"beam","projector":3,"state":"off"}) and the answer that
    // the projector's result object gives ({"result":"done",...}).
    QJsonObject Request;
    QByteArray (*Answered)(const QJsonObject& result) = nullptr;
    // The command switches something (AVMT 31, INPT 11): the day's log tells it.
    bool Switches = false;
};

// The step of command for the projector at address projector, whose beam desk tells.
TPjlinkStep PjlinkStep(const TPjlinkCommand& command, int projector, const TRemoteDesk& desk);

// The answer to a request that the desk refused before anything was sent.
QByteArray PjlinkRefusalAnswer(TRemoteDesk::TStart::Refusal refusal);
