#include "SecretFile.h"

#include "PrivateFile.h"

#include <algorithm>
#include <QDir>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace
{

// Room for a secret and a line end or two around it, and no more.
constexpr qint64 MostFileBytes = 256;

bool IsSecretCharacter(char c)
{
    return c > ' ' && c <= '~';
}

QString ConfigurationFolder()
{
    // Named here rather than through the application's names, which differ between the programs.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Sandvale/Quorvane");
}

} // namespace

QString GeneratedSecret()
{
    constexpr int alphabetSize = int(sizeof(SecretAlphabet)) - 1;
    QString secret;
    for (int i = 0; i < GeneratedSecretLength; ++i)
        secret += QLatin1Char(
            SecretAlphabet[QRandomGenerator::system()->bounded(alphabetSize)]);
    return secret;
}

TSecretFile::TSecretFile(TSecretKind kind, const QString& fileName) : Kind(kind), Name(fileName)
{
}

QString TSecretFile::Refusal(const QString& reason) const
{
    return QStringLiteral("the %1 file %2 %3")
        .arg(QLatin1String(Kind.words), QDir::toNativeSeparators(Name), reason);
}

QString TSecretFile::Write(bool keepExisting, QString* why) const
{
    const QString secret = GeneratedSecret();
    QString reason;
    switch (WritePrivateFile(Name, secret.toLatin1() + '\n', keepExisting, &reason)) {
    case TPrivateWrite::Written:
        return secret;
    case TPrivateWrite::Exists:
        // Another program has just written one: it counts.
        return Take(false, why);
    case TPrivateWrite::Failed:
        break;
    }
    if (why)
        *why = Refusal(reason);
    return QString();
}

QString TSecretFile::Read(QString* why) const
{
    return Take(true, why);
}

QString TSecretFile::Take(bool writeWhenMissing, QString* why) const
{
    const TPrivateFileRead file = ReadPrivateFile(Name, MostFileBytes);
    const auto refused = [this, why](const QString& reason) {
        if (why)
            *why = Refusal(reason);
        return QString();
    };
    switch (file.outcome) {
    case TPrivateFileRead::Outcome::Missing:
        if (writeWhenMissing)
            return Write(true, why);
        return refused(QStringLiteral("went as it was written"));
    case TPrivateFileRead::Outcome::Refused:
        return refused(file.reason);
    case TPrivateFileRead::Outcome::Read:
        break;
    }
    const QByteArray secret = file.bytes.trimmed();
    if (secret.isEmpty())
        return refused(QStringLiteral("holds no %1").arg(QLatin1String(Kind.words)));
    if (!std::all_of(secret.cbegin(), secret.cend(), IsSecretCharacter))
        return refused(QStringLiteral("holds characters that the %1 cannot have (only letters, "
                                      "digits and signs of ASCII, no blanks)")
                           .arg(QLatin1String(Kind.words)));
    if (secret.size() > Kind.mostCharacters)
        return refused(QStringLiteral("holds more than the %1 characters that the %2 may have")
                           .arg(Kind.mostCharacters)
                           .arg(QLatin1String(Kind.words)));
    return QString::fromLatin1(secret);
}

QString TSecretFile::Renew(QString* why) const
{
    return Write(false, why);
}

QString TSecretFile::AccessCodeFile()
{
    return ConfigurationFolder() + QStringLiteral("/remote-code");
}

QString TSecretFile::PjlinkPasswordFile()
{
    return ConfigurationFolder() + QStringLiteral("/pjlink-password");
}
