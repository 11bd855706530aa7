#pragma once

// What the end-to-end tests set up before they make a window: the settings that lead COM1 to the
// simulator's line over a range of projectors, window options that answer every question with yes
// and collect the message boxes instead of showing them, and the program's ticks shortened.

#include "FMain.h"
#include "PortSettings.h"
#include "SettingsStore.h"

#include <QString>
#include <QStringList>

inline void PointProgramAt(const QString& device, int first, int last)
{
    const auto settings = OpenSettingsStore();
    PointCom1At(*settings, device);
    settings->setValue("FirstProjector", first);
    settings->setValue("LastProjector", last);
}

inline TFormMainOptions QuietBoxes(QStringList& boxes)
{
    TFormMainOptions options;
    options.confirm = [](const QString&) { return true; };
    options.message = [&boxes](TMessageKind, const QString& text) { boxes.append(text); };
    return options;
}

// The shortened ticks. A read or compare run takes a block that has not arrived one sequencer tick
// after it was asked for as not received: the block crosses the pseudo-terminal in well under
// 50 ms, and the tick leaves room for the scheduling stalls of a busy machine. The link's time-out
// comes after 100 send ticks, 1 s; received bytes are gathered for 10 ms.
constexpr int ShortSendTickMs = 10;
constexpr int ShortSequencerTickMs = 150;
constexpr int ShortGatherMs = 10;

inline void ShortenTicks(TFormMainOptions& options)
{
    options.sendIntervalMs = ShortSendTickMs;
    options.receiveGatherMs = ShortGatherMs;
    options.blocksIntervalMs = ShortSequencerTickMs;
}
