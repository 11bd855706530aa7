#include "RemoteAccess.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace {

QByteArray Digest(const QByteArray& code)
{
    return QCryptographicHash::hash(code, QCryptographicHash::Sha256);
}

// Equal digests, in a time that does not depend on where they differ.
bool SameDigest(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size() || a.isEmpty())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// Kept slow-downs: beyond this many addresses, those whose wait has passed are forgotten.
constexpr int KeptSlowDowns = 1024;

} // namespace

TRemoteAccess::TRemoteAccess(const TRemoteLimits& limits) : Limits(limits) {}

void TRemoteAccess::SetSecret(const QString& secret)
{
    SecretDigest = secret.isEmpty() ? QByteArray() : Digest(secret.toUtf8());
    Sessions.clear();
}

QByteArray TRemoteAccess::SessionOf(const QByteArray& cookies)
{
    for (const QByteArray& cookie : cookies.split(';')) {
        const QByteArray pair = cookie.trimmed();
        const qsizetype equals = pair.indexOf('=');
        if (equals > 0 && pair.left(equals) == SessionCookie)
            return pair.mid(equals + 1);
    }
    return {};
}

TRemoteAccess::TCheck TRemoteAccess::CheckRequest(const QByteArray& authorization,
                                                  const QByteArray& cookies,
                                                  const QString& address)
{
    static const QByteArray bearer = QByteArrayLiteral("bearer ");
    if (authorization.size() > bearer.size()
        && authorization.left(bearer.size()).toLower() == bearer)
        return CheckGivenCode(authorization.mid(bearer.size()).trimmed(), address);
    const QByteArray session = SessionOf(cookies);
    if (session.isEmpty())
        return {};
    if (!Sessions.contains(session))
        return {TVerdict::SessionEnded, {}, 0, 0};
    return {TVerdict::Granted, QStringLiteral("page"), 0, 0};
}

TRemoteAccess::TCheck TRemoteAccess::CheckCode(const QString& code, const QString& address,
                                               QByteArray* session)
{
    if (code.isEmpty())
        return {};
    TCheck check = CheckGivenCode(code.toUtf8(), address);
    if (check.Verdict == TVerdict::Granted) {
        quint32 words[8];
        QRandomGenerator::system()->fillRange(words);
        *session = QByteArray(reinterpret_cast<const char*>(words), sizeof words)
                       .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        if (Sessions.size() >= Limits.Sessions)
            Sessions.removeFirst();
        Sessions.append(*session);
        check.Kind = QStringLiteral("page");
    }
    return check;
}

void TRemoteAccess::EndSession(const QByteArray& cookies)
{
    Sessions.removeOne(SessionOf(cookies));
}

TRemoteAccess::TCheck TRemoteAccess::CheckGivenCode(const QByteArray& code, const QString& address)
{
    const qint64 now = Limits.Clock();
    auto slowDown = SlowDowns.find(address);
    if (slowDown != SlowDowns.end() && now < slowDown->NextCheckMs) {
        const qint64 left = slowDown->NextCheckMs - now;
        return {TVerdict::Waiting, {}, int((left + 999) / 1000), slowDown->Tries};
    }
    if (SameDigest(Digest(code), SecretDigest)) {
        SlowDowns.remove(address);
        return {TVerdict::Granted, QStringLiteral("script"), 0, 0};
    }
    ++WrongCodeCount;
    if (slowDown == SlowDowns.end()) {
        if (SlowDowns.size() >= KeptSlowDowns)
            ForgetPassedSlowDowns(now);
        slowDown = SlowDowns.insert(address, {});
    }
    ++slowDown->Tries;
    const qint64 delay = qMin<qint64>(qint64(Limits.FirstWrongCodeDelayMs)
                                          << qMin(slowDown->Tries - 1, 30),
                                      Limits.LastWrongCodeDelayMs);
    slowDown->NextCheckMs = now + delay;
    return {TVerdict::Wrong, {}, 0, slowDown->Tries};
}

void TRemoteAccess::ForgetPassedSlowDowns(qint64 now)
{
    for (auto it = SlowDowns.begin(); it != SlowDowns.end();)
        it = it->NextCheckMs <= now ? SlowDowns.erase(it) : std::next(it);
}
