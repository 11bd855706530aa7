#include "FileVersionInfo.h"

#include "VersionLibrary.h"

#include <QCoreApplication>
#include <utility>

TFileVersionInfo::TFileVersionInfo(QObject* owner) : QObject(owner)
{
    SetExecutableFile(QCoreApplication::applicationFilePath());
}

void TFileVersionInfo::SetExecutableFile(const QString& path)
{
    FExecutableFile = path;
    LoadVersionValues();
}

void TFileVersionInfo::ClearVersionValues()
{
    for (QString* value : {&CompanyName, &FileDescription, &FileVersion, &InternalName,
                           &LegalCopyright, &LegalTradeMarks, &OriginalFilename, &ProductName,
                           &ProductVersion, &Comments, &CountryCode})
        value->clear();
}

void TFileVersionInfo::LoadVersionValues()
{
    ClearVersionValues();
    const quint32 size = VersionLibrary::FileVersionInfoSize(FExecutableFile);
    if (size == 0)
        return;
    const QByteArray info = VersionLibrary::FileVersionInfo(FExecutableFile, size);

    // The first translation: language, then code page, each a little-endian word.
    const auto translation = VersionLibrary::QueryValue(info, u"\\VarFileInfo\\Translation");
    if (!translation || translation->size() < 4)
        return;
    const auto byte = [&](int index) { return quint8(translation->at(index)); };
    CountryCode = QString::asprintf("%02X%02X%02X%02X", byte(1), byte(0), byte(3), byte(2));

    const std::pair<QString, QString*> entries[] = {
        {QStringLiteral("CompanyName"), &CompanyName},
        {QStringLiteral("FileDescription"), &FileDescription},
        {QStringLiteral("FileVersion"), &FileVersion},
        {QStringLiteral("InternalName"), &InternalName},
        {QStringLiteral("LegalCopyright"), &LegalCopyright},
        {QStringLiteral("LegalTradeMarks"), &LegalTradeMarks},
        {QStringLiteral("OriginalFilename"), &OriginalFilename},
        {QStringLiteral("ProductName"), &ProductName},
        {QStringLiteral("ProductVersion"), &ProductVersion},
        {QStringLiteral("Comments"), &Comments},
    };
    const QString table = QStringLiteral("\\StringFileInfo\\") + CountryCode + u'\\';
    for (const auto& [name, value] : entries) {
        if (const auto text = VersionLibrary::QueryText(info, table + name))
            *value = *text;
    }
}
