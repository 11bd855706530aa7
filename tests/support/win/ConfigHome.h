#pragma once

// An empty settings store of the program's own for a test: from its making on, the program's
// registry keys (machine-wide and per user) hold no values, so no test sees the user's settings
// or another test's; the values they held come back when it ends. The tests share the registry,
// so those that make one must not run at the same time (their CTest resource lock "settings").

#include <QList>
#include <QMap>
#include <QSettings>
#include <QVariant>

#include <memory>

class TemporaryConfigHome
{
public:
    TemporaryConfigHome()
    {
        for (const QSettings::Scope scope : {QSettings::SystemScope, QSettings::UserScope}) {
            QSettings key(QSettings::NativeFormat, scope, "Sandvale", "Quorvane");
            key.setFallbacksEnabled(false);
            QMap<QString, QVariant> values;
            for (const QString& name : key.allKeys())
                values.insert(name, key.value(name));
            saved.append({scope, values});
            key.clear();
        }
    }
    ~TemporaryConfigHome()
    {
        for (const auto& [scope, values] : saved) {
            QSettings key(QSettings::NativeFormat, scope, "Sandvale", "Quorvane");
            key.setFallbacksEnabled(false);
            key.clear();
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                key.setValue(it.key(), it.value());
        }
    }

    bool IsValid() const { return true; }

private:
    QList<std::pair<QSettings::Scope, QMap<QString, QVariant>>> saved;
};

// The settings the program reads and writes, for a test to set or look at them: the machine-wide
// key, which the program uses wherever it may write it (as under Wine).
inline std::unique_ptr<QSettings> ProgramSettings()
{
    auto key = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::SystemScope,
                                           "Sandvale", "Quorvane");
    key->setFallbacksEnabled(false);
    return key;
}
