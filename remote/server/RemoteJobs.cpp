#include "RemoteJobs.h"

#include "RunEventMessage.h"

TRemoteJobs::TRemoteJobs(TRemoteDesk& desk, int kept, std::function<void(const QJsonObject&)> tell)
    : Desk(desk), Kept(kept), Tell(std::move(tell))
{
}

TRemoteJobs::~TRemoteJobs()
{
    for (const TJob& job : std::as_const(Jobs)) {
        if (!job.Ended)
            Desk.Forget(job.Run);
    }
}

bool TRemoteJobs::IsJob(const QString& command)
{
    return command == QLatin1String("scan") || command == QLatin1String("fast-setup")
        || command == QLatin1String("compare");
}

TRemoteDesk::TStart TRemoteJobs::Start(const QJsonObject& request, const QString& origin)
{
    const int job = LastJob + 1;
    TRemoteDesk::TStart start = Desk.Start(request, origin, [this, job](const TRemoteRunEvent& event) {
        OnEvent(job, event);
    });
    if (start.refusal != TRemoteDesk::TStart::Refusal::None)
        return start;
    LastJob = job;
    TJob& added = Jobs[job];
    added.Run = start.run;
    added.Command = request.value(QStringLiteral("command")).toString();
    start.run = job;
    return start;
}

QJsonObject TRemoteJobs::State(int job) const
{
    const auto found = Jobs.constFind(job);
    if (found == Jobs.cend())
        return {};
    QJsonObject state{{QStringLiteral("job"), job},
                      {QStringLiteral("command"), found->Command},
                      {QStringLiteral("state"), found->Ended ? QStringLiteral("ended")
                                                             : QStringLiteral("running")},
                      {QStringLiteral("progress"), found->Progress},
                      {QStringLiteral("results"), found->Results}};
    if (found->Ended) {
        state.insert(QStringLiteral("closing"), found->Closing);
        state.insert(QStringLiteral("status"), found->Status);
    }
    return state;
}

bool TRemoteJobs::Stop(int job, const QString& why)
{
    const auto found = Jobs.constFind(job);
    if (found == Jobs.cend() || found->Ended)
        return false;
    Desk.Stop(found->Run, why);
    return true;
}

void TRemoteJobs::OnEvent(int job, const TRemoteRunEvent& event)
{
    const auto found = Jobs.find(job);
    if (found == Jobs.end())
        return;
    switch (event.kind) {
    case TRemoteRunEvent::Kind::Result:
        found->Results.append(event.object);
        break;
    case TRemoteRunEvent::Kind::Closing:
        found->Closing = event.object;
        return;
    case TRemoteRunEvent::Kind::Warning:
        break;
    case TRemoteRunEvent::Kind::Progress:
        found->Progress = event.text;
        break;
    case TRemoteRunEvent::Kind::Finished:
        found->Ended = true;
        found->Status = event.status;
        break;
    }
    QJsonObject message = RunEventMessage(event, found->Closing);
    message.insert(QStringLiteral("job"), job);
    if (event.kind == TRemoteRunEvent::Kind::Finished) {
        EndedInOrder.append(job);
        while (EndedInOrder.size() > Kept)
            Jobs.remove(EndedInOrder.takeFirst());
    }
    Tell(message);
}
