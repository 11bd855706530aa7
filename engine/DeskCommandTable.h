#pragma once

// The commands of the desk by name, each with the frames it queues for one projector: the one
// place that says which name goes with which frames. Every face names a command by these words
// (the window's buttons, quorvanectl's keys, the block runs), never by its codes.
//
//   key adjust, key exit, key enter, key standby, key text,    a key of the remote control
//   key 0 ... key 9, key up, key down, key left, key right
//   brightness up, brightness down, contrast up, contrast down
//   beam on, beam off, text on, text off                       a switch (the beam is the pause)
//   red gain up, red gain down, red cut off up, ...            a colour value's step, then its
//                                                              read-back
//   read values                                                the six colour values, in the
//                                                              order of ColourValueNames()
//   read source, source 3, source 93                           the source record; the source
//                                                              selected by its digit keys
//   read block, write block                                    with the source record's
//                                                              parameters; the write in its two
//                                                              pieces, the head and the block

#include <array>
#include <optional>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

class TLine;

// Dat1 to Dat4 of a source record, which "read block" and "write block" carry.
using TSourceParameters = std::array<quint8, 4>;

// What a command carries beside its projector: the source record's parameters of "read block"
// and "write block", and the block that "write block" writes.
struct TDeskCommandData {
    TSourceParameters Parameters{};
    QByteArray Block;
};

namespace DeskCommandTable
{

// Every command's name, in the order of the table above.
QStringList Names();

// The keys of the remote control as their commands name them after "key ": "adjust", ..., "0"
// to "9", ..., "right".
QStringList KeyNames();
// The keys for people: "adjust, exit, enter, standby, text, 0 to 9, up, down, left, right",
// between them separator, the run of digits joined by digitsTo ("0-9" with "-").
QString KeyWords(const QString& separator = QStringLiteral(", "),
                 const QString& digitsTo = QStringLiteral(" to "));
// The command code of the key named (in any case); nothing for a name that is no key.
std::optional<quint8> KeyCode(QStringView keyName);
// "key adjust": the command of the key named.
QString KeyCommand(QStringView keyName);

// The colour values' names, as the step commands begin: "red gain", "red cut off", "green gain",
// "green cut off", "blue gain", "blue cut off".
QStringList ColourValueNames();

// The values that the step commands move, one word each as requests and results name them:
// "brightness", "contrast", then the colour values in the order of ColourValueNames(),
// "red-gain", "red-cut-off", ..., "blue-cut-off".
QStringList StepValueWords();
// "red gain up": the command that steps the value up or down, the value named by its words or by
// its one word ("red-gain").
QString StepCommand(QStringView value, bool up);
// The colour value id of a colour value's word ("red-gain"), which its read-back answers with;
// nothing for brightness, contrast and any other word.
std::optional<quint8> ColourValueId(QStringView valueWord);

// "source 93": the command that selects the source by its digit keys; only 3 and 93 have one.
QString SourceCommand(int source);

// The frames of the command named, for the projector at address, in the order they go out; none
// for a name that is not in the table or an address outside 1..16.
QList<QByteArray> Frames(QStringView command, int address, const TDeskCommandData& data = {});

// Queues those frames on the line, at once, with the origin of their requests (TLine::QueueFrame).
void Queue(TLine& line, QStringView command, int address, const TDeskCommandData& data = {},
           const QString& origin = QString());

} // namespace DeskCommandTable
