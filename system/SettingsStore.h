#pragma once

// The program's settings store: named values, read at start and written back at exit.
//
// On Windows the values live in the machine-wide registry key
// HKEY_LOCAL_MACHINE\Software\Sandvale\Quorvane. An operator's account without administrator
// rights cannot write that key; its values then go to the per-user key
// HKEY_CURRENT_USER\Software\Sandvale\Quorvane instead, and a value found there is read in
// preference to the machine-wide one, so that the operator's choices are kept either way.
// Elsewhere the store is the user's native settings file of organisation "Sandvale", application
// "Quorvane", with no per-user fallback.
//
// The member names follow QSettings, whose stores this one is made of.

#include <memory>
#include <QMap>
#include <QSettings>
#include <QString>
#include <QVariant>

class SettingsStore
{
public:
    // Values are read from and written to `shared`. `personal`, when given, is read first and
    // written only when writing `shared` fails.
    explicit SettingsStore(std::unique_ptr<QSettings> shared,
                           std::unique_ptr<QSettings> personal = nullptr);
    // Writes what sync() has not written yet.
    ~SettingsStore();

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    bool contains(const QString& name) const;
    // The value of that name, or an invalid QVariant when there is none.
    QVariant value(const QString& name) const;
    void setValue(const QString& name, const QVariant& value);
    // Removes the value from both stores at once.
    void remove(const QString& name);

    // Writes the values set since the last sync() and the removals. NoError when the values were
    // kept somewhere: in the shared store, or, when that cannot be written, in the personal one.
    void sync();
    QSettings::Status status() const { return Status; }
    // Where the values were last written (or would be): a file or a registry key.
    QString fileName() const;

private:
    const QSettings& Holder(const QString& name) const;

    std::unique_ptr<QSettings> Shared;
    std::unique_ptr<QSettings> Personal;
    QMap<QString, QVariant> Unwritten;
    QSettings* WrittenTo = nullptr;
    QSettings::Status Status = QSettings::NoError;
};

// The program's own store, as described at the top.
std::unique_ptr<SettingsStore> OpenSettingsStore();

// The settings file, when it is there but is no regular file (a FIFO, a device, a directory):
// reading it would hold the program for good, or read without end, so a program asks this before
// it opens any settings and does not start. Empty when the settings can be read, and always on
// Windows, where they are registry keys.
QString IrregularSettingsFile();

// The operator's own settings, which follow the user and not the installation (the view, the
// window's place): on Windows the per-user key HKEY_CURRENT_USER\Software\Sandvale\Quorvane, also
// where the machine-wide key can be written; elsewhere the same user's settings file.
std::unique_ptr<QSettings> OpenPersonalSettings();
