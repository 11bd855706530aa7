#include "DeskCommand.h"

QString DeskCommandName(TDeskCommand command)
{
    switch (command) {
    case TDeskCommand::Key:
        return QStringLiteral("key");
    case TDeskCommand::Beam:
        return QStringLiteral("beam");
    case TDeskCommand::Text:
        return QStringLiteral("text");
    case TDeskCommand::Source:
        return QStringLiteral("source");
    case TDeskCommand::Step:
        return QStringLiteral("step");
    case TDeskCommand::Values:
        return QStringLiteral("values");
    case TDeskCommand::ReadBlock:
        return QStringLiteral("read-block");
    case TDeskCommand::WriteBlock:
        return QStringLiteral("write-block");
    case TDeskCommand::Scan:
        return QStringLiteral("scan");
    case TDeskCommand::FastSetup:
        return QStringLiteral("fast-setup");
    case TDeskCommand::Compare:
        return QStringLiteral("compare");
    case TDeskCommand::ReadAll:
        return QStringLiteral("read-all");
    case TDeskCommand::WriteAll:
        return QStringLiteral("write-all");
    }
    return QString();
}

bool IsBlockProgram(TDeskCommand command)
{
    return command == TDeskCommand::FastSetup || command == TDeskCommand::Compare ||
           command == TDeskCommand::ReadAll || command == TDeskCommand::WriteAll;
}
