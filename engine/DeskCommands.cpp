#include "Desk.h"

#include "DeskCommandRun.h"

void TDesk::Queue(QStringView command, int projector, const TDeskCommandData& data) const
{
    DeskCommandTable::Queue(DeskLine, command, projector, data, FrameOrigin);
}

std::unique_ptr<TDeskCommandRun> TDesk::CommandRun(const TDeskRequest& request) const
{
    return std::make_unique<TDeskCommandRun>(DeskLine, request, Projectors(request.Projector),
                                             AnswerWaitMs(), FrameOrigin);
}
