#include "SettingsStore.h"

SettingsStore::SettingsStore(std::unique_ptr<QSettings> shared, std::unique_ptr<QSettings> personal)
    : Shared(std::move(shared)), Personal(std::move(personal)), WrittenTo(Shared.get())
{
}

SettingsStore::~SettingsStore()
{
    sync();
}

const QSettings& SettingsStore::Holder(const QString& name) const
{
    if (Personal && Personal->contains(name))
        return *Personal;
    return *Shared;
}

bool SettingsStore::contains(const QString& name) const
{
    return Unwritten.contains(name) || Holder(name).contains(name);
}

QVariant SettingsStore::value(const QString& name) const
{
    if (const auto it = Unwritten.constFind(name); it != Unwritten.cend())
        return *it;
    return Holder(name).value(name);
}

void SettingsStore::setValue(const QString& name, const QVariant& value)
{
    Unwritten.insert(name, value);
}

void SettingsStore::remove(const QString& name)
{
    Unwritten.remove(name);
    Shared->remove(name);
    if (Personal)
        Personal->remove(name);
}

void SettingsStore::sync()
{
    for (auto it = Unwritten.cbegin(); it != Unwritten.cend(); ++it)
        Shared->setValue(it.key(), it.value());
    Shared->sync();
    WrittenTo = Shared.get();
    Status = Shared->status();
    if (Personal) {
        if (Status == QSettings::NoError) {
            // A per-user copy left from an earlier run would hide the values just written.
            for (auto it = Unwritten.cbegin(); it != Unwritten.cend(); ++it)
                Personal->remove(it.key());
        } else {
            for (auto it = Unwritten.cbegin(); it != Unwritten.cend(); ++it)
                Personal->setValue(it.key(), it.value());
            WrittenTo = Personal.get();
        }
        Personal->sync();
        if (WrittenTo == Personal.get())
            Status = Personal->status();
    }
    Unwritten.clear();
}

QString SettingsStore::fileName() const
{
    return WrittenTo->fileName();
}
