#pragma once

// TFileVersionInfo: reads the standard string entries of an executable's version information.
// A fresh component already holds the running program's own values; writing ExecutableFile
// reads another file's. Only the first translation is read; a file without version information
// (or without a translation) leaves every value empty.

#include <QObject>
#include <QString>

class TFileVersionInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString CompanyName MEMBER CompanyName)
    Q_PROPERTY(QString FileDescription MEMBER FileDescription)
    Q_PROPERTY(QString FileVersion MEMBER FileVersion)
    Q_PROPERTY(QString InternalName MEMBER InternalName)
    Q_PROPERTY(QString LegalCopyright MEMBER LegalCopyright)
    Q_PROPERTY(QString LegalTradeMarks MEMBER LegalTradeMarks)
    Q_PROPERTY(QString OriginalFilename MEMBER OriginalFilename)
    Q_PROPERTY(QString ProductName MEMBER ProductName)
    Q_PROPERTY(QString ProductVersion MEMBER ProductVersion)
    Q_PROPERTY(QString Comments MEMBER Comments)
    Q_PROPERTY(QString ExecutableFile READ ExecutableFile WRITE SetExecutableFile)
    Q_PROPERTY(QString CountryCode MEMBER CountryCode)

public:
    explicit TFileVersionInfo(QObject* owner = nullptr);

    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyright;
    QString LegalTradeMarks;
    QString OriginalFilename;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    // Language and code page of the string table read, e.g. "040904E4".
    QString CountryCode;

    QString ExecutableFile() const { return FExecutableFile; }
    // Stores the path, then reads its values.
    void SetExecutableFile(const QString& path);

    void LoadVersionValues();
    // Empties the ten values and CountryCode; ExecutableFile stays.
    void ClearVersionValues();

private:
    QString FExecutableFile;
};
