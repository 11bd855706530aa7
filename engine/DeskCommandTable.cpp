#include "DeskCommandTable.h"

#include "Line.h"
#include "UBarco.h"

#include <functional>

namespace
{

using UBarco::Byte;
namespace Cmd = UBarco::Cmd;

// The keys of the remote control, in the order they are listed to people.
struct TKey {
    const char* name;
    Byte code;
};
constexpr TKey Keys[] = {
    {"adjust", Cmd::KeyAdjust},     {"exit", Cmd::KeyExit},       {"enter", Cmd::KeyEnter},
    {"standby", Cmd::KeyStandby},   {"text", Cmd::KeyText},       {"0", Cmd::KeyDigit(0)},
    {"1", Cmd::KeyDigit(1)},        {"2", Cmd::KeyDigit(2)},      {"3", Cmd::KeyDigit(3)},
    {"4", Cmd::KeyDigit(4)},        {"5", Cmd::KeyDigit(5)},      {"6", Cmd::KeyDigit(6)},
    {"7", Cmd::KeyDigit(7)},        {"8", Cmd::KeyDigit(8)},      {"9", Cmd::KeyDigit(9)},
    {"up", Cmd::KeyCursorUp},       {"down", Cmd::KeyCursorDown}, {"left", Cmd::KeyCursorLeft},
    {"right", Cmd::KeyCursorRight},
};

// The values that a step moves without a read-back, each with its command codes up and down:
// one frame without data.
struct TLevel {
    const char* name;
    Byte up;
    Byte down;
};
constexpr TLevel Levels[] = {
    {"brightness", Cmd::BrightnessUp, Cmd::BrightnessDown},
    {"contrast", Cmd::ContrastUp, Cmd::ContrastDown},
};

struct TSwitch {
    const char* name;
    Byte function;
    Byte state;
};
constexpr TSwitch Switches[] = {
    // The beam is off while the pause is on.
    {"beam on", UBarco::SwitchFunction::Pause, UBarco::SwitchState::Off},
    {"beam off", UBarco::SwitchFunction::Pause, UBarco::SwitchState::On},
    {"text on", UBarco::SwitchFunction::OnScreenText, UBarco::SwitchState::On},
    {"text off", UBarco::SwitchFunction::OnScreenText, UBarco::SwitchState::Off},
};

// The colour values in the order that "read values" reads them.
constexpr TKey ColourValues[] = {
    {"red gain", UBarco::ValueId::RedGain},     {"red cut off", UBarco::ValueId::RedCutOff},
    {"green gain", UBarco::ValueId::GreenGain}, {"green cut off", UBarco::ValueId::GreenCutOff},
    {"blue gain", UBarco::ValueId::BlueGain},   {"blue cut off", UBarco::ValueId::BlueCutOff},
};

// The sources that their digit keys select.
constexpr int Sources[] = {3, 93};

using TFrames = QList<QByteArray>;
struct TEntry {
    QString name;
    std::function<TFrames(Byte address, const TDeskCommandData& data)> frames;
};

QByteArray Plain(Byte address, Byte code, const TSourceParameters& parameters = {})
{
    const auto [dat1, dat2, dat3, dat4] = parameters;
    return UBarco::BuildCommand(address, code, dat1, dat2, dat3, dat4);
}

QList<TEntry> MakeTable()
{
    QList<TEntry> table;
    for (const TKey& key : Keys)
        table.append({DeskCommandTable::KeyCommand(QString::fromLatin1(key.name)),
                      [code = key.code](Byte address, const TDeskCommandData&) {
                          return TFrames{Plain(address, code)};
                      }});
    for (const TLevel& level : Levels) {
        for (const bool up : {true, false})
            table.append(
                {DeskCommandTable::StepCommand(QString::fromLatin1(level.name), up),
                 [code = up ? level.up : level.down](Byte address, const TDeskCommandData&) {
                     return TFrames{Plain(address, code)};
                 }});
    }
    for (const TSwitch& entry : Switches)
        table.append({QLatin1String(entry.name), [entry](Byte address, const TDeskCommandData&) {
                          return TFrames{UBarco::BuildSwitch(address, entry.function, entry.state)};
                      }});
    for (const TKey& value : ColourValues) {
        for (const bool up : {true, false})
            table.append({DeskCommandTable::StepCommand(QString::fromLatin1(value.name), up),
                          [id = value.code, step = up ? UBarco::Step::Up : UBarco::Step::Down](
                              Byte address, const TDeskCommandData&) {
                              return TFrames{UBarco::BuildStep(address, id, step),
                                             UBarco::BuildReadValue(address, id)};
                          }});
    }
    table.append({QStringLiteral("read values"), [](Byte address, const TDeskCommandData&) {
                      TFrames frames;
                      for (const TKey& value : ColourValues)
                          frames.append(UBarco::BuildReadValue(address, value.code));
                      return frames;
                  }});
    table.append({QStringLiteral("read source"), [](Byte address, const TDeskCommandData&) {
                      return TFrames{Plain(address, Cmd::ReadSourceRecord)};
                  }});
    for (const int source : Sources)
        table.append({DeskCommandTable::SourceCommand(source),
                      [source](Byte address, const TDeskCommandData&) {
                          // By its decimal digits, as on the remote control: 93 is 9, then 3.
                          TFrames frames;
                          for (const QChar digit : QString::number(source))
                              frames.append(Plain(address, Cmd::KeyDigit(digit.digitValue())));
                          return frames;
                      }});
    table.append({QStringLiteral("read block"), [](Byte address, const TDeskCommandData& data) {
                      return TFrames{Plain(address, Cmd::ReadBlock, data.Parameters)};
                  }});
    table.append({QStringLiteral("write block"), [](Byte address, const TDeskCommandData& data) {
                      const auto [dat1, dat2, dat3, dat4] = data.Parameters;
                      const QByteArray frame = UBarco::BuildBlockWrite(
                          address, Cmd::WriteBlock, dat1, dat2, dat3, dat4, data.Block);
                      return TFrames{frame.left(UBarco::CommandFrameSize),
                                     frame.mid(UBarco::CommandFrameSize)};
                  }});
    return table;
}

const QList<TEntry>& Table()
{
    static const QList<TEntry> table = MakeTable();
    return table;
}

} // namespace

namespace DeskCommandTable
{

QStringList Names()
{
    QStringList names;
    for (const TEntry& entry : Table())
        names.append(entry.name);
    return names;
}

QStringList KeyNames()
{
    QStringList names;
    for (const TKey& key : Keys)
        names.append(QLatin1String(key.name));
    return names;
}

QString KeyWords(const QString& separator, const QString& digitsTo)
{
    // The run of digit keys reads "0 to 9".
    QStringList words;
    QString firstDigit;
    QString lastDigit;
    const auto endDigits = [&] {
        if (!firstDigit.isEmpty())
            words.append(firstDigit == lastDigit ? firstDigit : firstDigit + digitsTo + lastDigit);
        firstDigit.clear();
    };
    for (const QString& name : KeyNames()) {
        if (name.size() == 1 && name[0].isDigit()) {
            if (firstDigit.isEmpty())
                firstDigit = name;
            lastDigit = name;
            continue;
        }
        endDigits();
        words.append(name);
    }
    endDigits();
    return words.join(separator);
}

std::optional<quint8> KeyCode(QStringView keyName)
{
    for (const TKey& key : Keys) {
        if (keyName.compare(QLatin1String(key.name), Qt::CaseInsensitive) == 0)
            return key.code;
    }
    return std::nullopt;
}

QString KeyCommand(QStringView keyName)
{
    return QStringLiteral("key ") + keyName.toString().toLower();
}

QStringList ColourValueNames()
{
    QStringList names;
    for (const TKey& value : ColourValues)
        names.append(QLatin1String(value.name));
    return names;
}

QStringList StepValueWords()
{
    QStringList words;
    for (const TLevel& level : Levels)
        words.append(QLatin1String(level.name));
    for (const QString& name : ColourValueNames())
        words.append(QString(name).replace(' ', '-'));
    return words;
}

QString StepCommand(QStringView value, bool up)
{
    return value.toString().replace('-', ' ') +
           (up ? QStringLiteral(" up") : QStringLiteral(" down"));
}

std::optional<quint8> ColourValueId(QStringView valueWord)
{
    for (const TKey& value : ColourValues) {
        if (QString::fromLatin1(value.name).replace(' ', '-') == valueWord)
            return value.code;
    }
    return std::nullopt;
}

QString SourceCommand(int source)
{
    return QStringLiteral("source %1").arg(source);
}

QList<QByteArray> Frames(QStringView command, int address, const TDeskCommandData& data)
{
    if (!UBarco::IsAddress(address))
        return {};
    for (const TEntry& entry : Table()) {
        if (entry.name == command)
            return entry.frames(Byte(address), data);
    }
    return {};
}

void Queue(TLine& line, QStringView command, int address, const TDeskCommandData& data,
           const QString& origin)
{
    for (const QByteArray& frame : Frames(command, address, data))
        line.QueueFrame(frame, origin);
}

} // namespace DeskCommandTable
