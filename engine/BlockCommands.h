#pragma once

// The frames of the block commands, queued on the line for one projector: the source selection by
// its digit keys, "read source", "read block" and "write block". The block editor's buttons and
// the block programs queue the same frames through these.

#include <array>
#include <QByteArray>
#include <QtGlobal>

class TLine;

namespace BlockCommands
{

// Dat1 to Dat4 of a source record, which "read block" and "write block" carry.
using SourceParameters = std::array<quint8, 4>;

// Each of these queues nothing for an address outside 1..16.
// Selects a source as the remote control does, by its decimal digits: 3 is the key 3, 93 the keys
// 9 and 3.
void SelectSource(TLine& line, int address, int source);
void ReadSource(TLine& line, int address);
void ReadBlock(TLine& line, int address, const SourceParameters& parameters);

// Queues the block write as its two pieces, the head and the block data.
void WriteBlock(TLine& line, int address, const SourceParameters& parameters,
                const QByteArray& block);

} // namespace BlockCommands
