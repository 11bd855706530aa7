/*
 * Moves the desk's values between the settings store, a plain struct and a JSON object, and holds
 * the checks on versions, ports and address ranges. Reading from the store is lenient, with each
 * unusable value replaced on its own by its default, while reading from JSON accepts the whole
 * object or nothing. Neither checks ranges, so callers pass the numbers through IsPortNumber and
 * ExistingAddresses before relying on them. The directories are handled by looping over BlockSets.
 */
#include "DeskSettings.h"

#include "SettingsFileText.h"
#include "SettingsStore.h"
#include "UBarco.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <QStringList>

namespace
{

// These names are keys in the store and in the JSON object alike, so renaming one affects both.
const QString ValueComPort = QStringLiteral("ComPort");
const QString ValueFirstProjector = QStringLiteral("FirstProjector");
const QString ValueLastProjector = QStringLiteral("LastProjector");

// A stored 32-bit integer, or nothing when the value is missing or of another type. The file
// store keeps every value as text, so a text that reads as a whole 32-bit integer counts as one.
std::optional<int> ReadInteger(const SettingsStore& settings, const QString& name)
{
    const QVariant value = settings.value(name);
    bool ok = false;
    switch (value.typeId()) {
    case QMetaType::Int:
        return value.toInt();
    case QMetaType::UInt: // a registry DWORD above 0x7FFFFFFF reads as a negative integer
        return int(qint32(value.toUInt()));
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const qlonglong wide = value.toLongLong(&ok);
        // A number too wide for an int counts as missing instead of being cut down: 5000000000
        // gives nothing, not 705032704.
        if (!ok || wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(wide);
    }
    case QMetaType::QString: {
        // The whole text must be a decimal integer: "6" gives 6, while "6x" and "6.5" give
        // nothing.
        const int number = value.toString().toInt(&ok);
        if (!ok)
            return std::nullopt;
        return number;
    }
    default:
        return std::nullopt;
    }
}

// A stored string, or nothing when the value is missing or of another type. A string typed into
// the settings file by hand keeps what the operator wrote, commas included, though the file store
// reads a text with a comma outside quotes as a list.
std::optional<QString> ReadString(const SettingsStore& settings, const QString& name)
{
    const QVariant value = settings.value(name);
    // A list means the text held an unquoted comma, so the value is fetched again from the file by
    // its name.
    if (value.typeId() == QMetaType::QStringList)
        return SettingsFileText(settings.fileName(), name);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

TDeskSettings ReadDeskSettings(const SettingsStore& settings)
{
    // The struct starts out with its defaults, so each value_or below falls back on the field's
    // own initial value.
    TDeskSettings values;
    values.ComPort = ReadInteger(settings, ValueComPort).value_or(values.ComPort);
    values.FirstProjector =
        ReadInteger(settings, ValueFirstProjector).value_or(values.FirstProjector);
    values.LastProjector = ReadInteger(settings, ValueLastProjector).value_or(values.LastProjector);
    // Directory is a pointer to member, so each set picks its own field of values; a missing
    // directory becomes an empty string.
    for (const TBlockSet& set : BlockSets)
        values.*set.Directory =
            ReadString(settings, QLatin1String(set.SettingsValue)).value_or(QString());
    return values;
}

void WriteDeskSettings(SettingsStore& settings, const TDeskSettings& values)
{
    settings.setValue(ValueComPort, values.ComPort);
    settings.setValue(ValueFirstProjector, values.FirstProjector);
    settings.setValue(ValueLastProjector, values.LastProjector);
    for (const TBlockSet& set : BlockSets)
        settings.setValue(QLatin1String(set.SettingsValue), values.*set.Directory);
}

const TBlockSet* BlockSetOf(const QString& version)
{
    // The match is exact: "3.1" is found, "3.10" is not. The pointer returned leads into the
    // constant table, so it stays valid and must not be deleted.
    for (const TBlockSet& set : BlockSets)
        if (version == QLatin1String(set.Version))
            return &set;
    return nullptr;
}

QString BlockSetChoices()
{
    QStringList versions;
    for (const TBlockSet& set : BlockSets)
        versions.append(QLatin1String(set.Version));
    return versions.join('|');
}

TAddressRange ExistingAddresses(int firstProjector, int lastProjector)
{
    // Each end is clamped on one side only, so a range wholly outside turns empty rather than
    // moving to the nearest address: 17 to 20 becomes 17 to 16.
    return {std::max(firstProjector, UBarco::LowestAddress),
            std::min(lastProjector, UBarco::HighestAddress)};
}

bool IsPortNumber(int comPort)
{
    return comPort >= 1 && comPort <= HighestPortNumber;
}

QJsonObject DeskSettingsJson(const TDeskSettingsOf& settings)
{
    QJsonObject object{
        {QStringLiteral("file"), settings.File},
        {ValueComPort, settings.Values.ComPort},
        {ValueFirstProjector, settings.Values.FirstProjector},
        {ValueLastProjector, settings.Values.LastProjector},
    };
    for (const TBlockSet& set : BlockSets)
        object.insert(QString::fromLatin1(set.SettingsValue), settings.Values.*set.Directory);
    return object;
}

std::optional<TDeskSettingsOf> DeskSettingsFromJson(const QJsonObject& object)
{
    // A path, not a book.
    constexpr qsizetype PathLimit = 4096;
    const auto text = [&object](const QString& name) -> std::optional<QString> {
        // An absent key yields an undefined value, which is neither string nor number, so it is
        // refused like a wrong type.
        const QJsonValue value = object.value(name);
        if (!value.isString() || value.toString().size() > PathLimit)
            return std::nullopt;
        return value.toString();
    };
    const auto number = [&object](const QString& name) -> std::optional<int> {
        const QJsonValue value = object.value(name);
        // toInt() gives 0 for a number that is not a whole int, so 2.5 is compared with 0 and
        // refused, while a real 0 passes.
        if (!value.isDouble() || value.toDouble() != double(value.toInt()))
            return std::nullopt;
        return value.toInt();
    };
    TDeskSettingsOf settings;
    const std::optional<QString> file = text(QStringLiteral("file"));
    const std::optional<int> port = number(ValueComPort);
    const std::optional<int> first = number(ValueFirstProjector);
    const std::optional<int> last = number(ValueLastProjector);
    // Tested with has-a-value, not by content: port 0 and an empty file name are accepted.
    if (!file || !port || !first || !last)
        return std::nullopt;
    settings.File = *file;
    settings.Values.ComPort = *port;
    settings.Values.FirstProjector = *first;
    settings.Values.LastProjector = *last;
    for (const TBlockSet& set : BlockSets) {
        const std::optional<QString> directory = text(QString::fromLatin1(set.SettingsValue));
        if (!directory)
            return std::nullopt;
        settings.Values.*set.Directory = *directory;
    }
    return settings;
}
