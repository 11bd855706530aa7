#include "RegularFileRead.h"

#include <QFile>
#include <QFileInfo>

TRegularFileRead ReadRegularFile(const QString& fileName, qint64 mostBytes)
{
    TRegularFileRead read;
    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile()) {
        read.outcome = TRegularFileRead::Outcome::NotRegular;
        return read;
    }
    if (info.size() > mostBytes) {
        read.outcome = TRegularFileRead::Outcome::TooLarge;
        read.size = info.size();
        return read;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        read.outcome = QFileInfo::exists(fileName) ? TRegularFileRead::Outcome::Unreadable
                                                   : TRegularFileRead::Outcome::Missing;
        read.reason = file.errorString();
        return read;
    }
    // One byte more than the bound tells a file that grew, or whose size the system does not
    // know, from one that fits.
    read.bytes = file.read(mostBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        read.outcome = TRegularFileRead::Outcome::Unreadable;
        read.reason = file.errorString();
        read.bytes.clear();
    } else if (read.bytes.size() > mostBytes) {
        read.outcome = TRegularFileRead::Outcome::TooLarge;
        read.size = qMax(file.size(), qint64(read.bytes.size()));
        read.bytes.clear();
    } else {
        read.outcome = TRegularFileRead::Outcome::Read;
        read.size = read.bytes.size();
    }
    return read;
}
