#pragma once

// What the end-to-end tests set up before they make a window: the settings that lead COM1 to the
// simulator's line over a range of projectors, and window options that answer every question with
// yes and collect the message boxes instead of showing them.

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
