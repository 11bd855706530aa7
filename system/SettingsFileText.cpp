#include "SettingsFileText.h"

#include <QFile>
#include <QStringList>

std::optional<QString> SettingsFileText(const QString& fileName, const QString& name)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool topLevel = true;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[')) {
            topLevel = trimmed.compare(QStringLiteral("[General]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = trimmed.indexOf(u'=');
        if (topLevel && equals > 0 && trimmed.first(equals).trimmed() == name)
            return trimmed.mid(equals + 1).trimmed();
    }
    return std::nullopt;
}
