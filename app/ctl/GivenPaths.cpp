#include "GivenPaths.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

namespace
{

// A text as it stands inside a JSON string.
QString JsonWords(const QString& text)
{
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(2, json.size() - 4));
}

} // namespace

TGivenPaths::TGivenPaths(TCtlRequest& request, const QString& directory)
{
    for (QString* path : {&request.File, &request.Directory}) {
        if (path->isEmpty() || QDir::isAbsolutePath(*path))
            continue;
        const QString given = *path;
        *path = QDir(directory).absoluteFilePath(given);
        const std::pair<QString, QString> native{QDir::toNativeSeparators(*path),
                                                 QDir::toNativeSeparators(given)};
        for (const auto& [made, shown] : {std::pair{*path, given}, native}) {
            for (const std::pair<QString, QString>& words :
                 {std::pair{made, shown}, std::pair{JsonWords(made), JsonWords(shown)}}) {
                if (!Words.contains(words))
                    Words.append(words);
            }
        }
    }
}

QString TGivenPaths::AsGiven(QString text) const
{
    for (const auto& [made, given] : Words)
        text.replace(made, given);
    return text;
}
