#include "BlockCommands.h"

#include "Line.h"
#include "UBarco.h"

#include <QString>

namespace BlockCommands
{

void SelectSource(TLine& line, int address, int source)
{
    if (!UBarco::IsAddress(address))
        return;
    for (const QChar digit : QString::number(source))
        line.QueueFrame(UBarco::BuildCommand(
            UBarco::Byte(address), UBarco::Cmd::KeyDigit(digit.digitValue()), 0, 0, 0, 0));
}

void ReadSource(TLine& line, int address)
{
    if (UBarco::IsAddress(address))
        line.QueueFrame(
            UBarco::BuildCommand(UBarco::Byte(address), UBarco::Cmd::ReadSourceRecord, 0, 0, 0, 0));
}

void ReadBlock(TLine& line, int address, const SourceParameters& parameters)
{
    if (!UBarco::IsAddress(address))
        return;
    const auto [dat1, dat2, dat3, dat4] = parameters;
    line.QueueFrame(UBarco::BuildCommand(UBarco::Byte(address), UBarco::Cmd::ReadBlock, dat1, dat2,
                                         dat3, dat4));
}

void WriteBlock(TLine& line, int address, const SourceParameters& parameters,
                const QByteArray& block)
{
    if (!UBarco::IsAddress(address))
        return;
    const auto [dat1, dat2, dat3, dat4] = parameters;
    const QByteArray frame = UBarco::BuildBlockWrite(UBarco::Byte(address), UBarco::Cmd::WriteBlock,
                                                     dat1, dat2, dat3, dat4, block);
    line.QueueFrame(frame.left(UBarco::CommandFrameSize));
    line.QueueFrame(frame.mid(UBarco::CommandFrameSize));
}

} // namespace BlockCommands
