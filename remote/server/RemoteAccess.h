#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include "RemoteLimits.h"

// Who may use the remote server: the access code, given as "Authorization: Bearer CODE" or once
// for a session whose cookie the page then holds. Wrong codes are slowed down per client address:
// after a wrong code the address's next code is not checked before a delay that doubles with every
// wrong code. Codes are compared in constant time; no code ever leaves this class.
class TRemoteAccess
{
public:
    explicit TRemoteAccess(const TRemoteLimits& limits);

    enum class TVerdict {
        Granted,
        Missing,      // no code and no session
        Wrong,        // a wrong code (counted and slowed down)
        Waiting,      // a code given while the address waits after a wrong one: not checked
        SessionEnded, // a session cookie of no open session
    };
    struct TCheck {
        TVerdict Verdict = TVerdict::Missing;
        QString Kind;          // Granted: "script" (code) or "page" (session)
        int RetryAfterSeconds = 0; // Waiting
        int Tries = 0;         // Wrong: the address's wrong codes in a row
    };

    static inline const QByteArray SessionCookie = QByteArrayLiteral("quorvane-session");

    // Ends every session; this secret is asked from now on.
    void SetSecret(const QString& secret);
    // A request's Authorization and Cookie headers, from address.
    TCheck CheckRequest(const QByteArray& authorization, const QByteArray& cookies,
                        const QString& address);
    // A code typed on the page; on Granted, *session is the new session's cookie value.
    TCheck CheckCode(const QString& code, const QString& address, QByteArray* session);
    void EndSession(const QByteArray& cookies);
    int WrongCodes() const { return WrongCodeCount; }

    static QByteArray SessionOf(const QByteArray& cookies);

private:
    struct TSlowDown {
        int Tries = 0;
        qint64 NextCheckMs = 0; // on the limits' clock
    };
    TCheck CheckGivenCode(const QByteArray& code, const QString& address);
    void ForgetPassedSlowDowns(qint64 now);

    const TRemoteLimits Limits;
    QByteArray SecretDigest;
    // The open sessions, the oldest first.
    QList<QByteArray> Sessions;
    QHash<QString, TSlowDown> SlowDowns;
    int WrongCodeCount = 0;
};
