/*
 * Puts a symbolic link at a path and removes it on destruction; Target and Path are set only once
 * Create succeeds, so an object without a link removes nothing.
 */
#include "SimLink.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace Sim
{

DeviceLink::~DeviceLink()
{
    if (!Path.isEmpty() && QFile::symLinkTarget(Path) == Target)
        QFile::remove(Path);
}

bool DeviceLink::Create(const QString& target, const QString& path, QString* error)
{
    // The link is made beside path and then renamed over it, so path never goes missing in
    // between; the process id keeps two simulators' temporary names apart.
    const QByteArray temporary =
        QFile::encodeName(path + QStringLiteral(".%1.tmp").arg(QCoreApplication::applicationPid()));
    ::unlink(temporary.constData());
    if (::symlink(QFile::encodeName(target).constData(), temporary.constData()) != 0 ||
        ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        ::unlink(temporary.constData());
        return false;
    }
    // Absolute, because symLinkTarget returns an absolute path and the destructor compares the
    // two.
    Target = QFileInfo(target).absoluteFilePath();
    Path = path;
    return true;
}

QString LinkPathProblem(const QString& path)
{
    const QFileInfo info(path);
    // Tested first: exists() follows a link, so a link with an existing target would otherwise be
    // reported as no link.
    if (info.isSymLink())
        return {};
    if (info.exists())
        return QStringLiteral("%1 exists and is not a symbolic link").arg(path);
    if (!info.absoluteDir().exists())
        return QStringLiteral("directory %1 does not exist").arg(info.absolutePath());
    return {};
}

} // namespace Sim
