#pragma once

// A symbolic link to the simulator's device, at a fixed path that a program's settings can name
// once for all runs. The link is removed again when this object goes, unless another simulator
// has taken the path over meanwhile.

#include <QString>

namespace Sim
{

class DeviceLink
{
public:
    DeviceLink() = default;
    ~DeviceLink();
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // Makes path a link to target in one step, replacing a link that is there already. False,
    // with the reason in *error, when that fails.
    bool Create(const QString& target, const QString& path, QString* error);

private:
    QString Target;
    QString Path;
};

// Why path cannot be made a link (an existing file or directory that is no link, or a missing
// parent directory); empty when it can.
QString LinkPathProblem(const QString& path);

} // namespace Sim
