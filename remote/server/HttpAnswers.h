#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

using THeaders = QList<QPair<QByteArray, QByteArray>>;

// A whole HTTP/1.1 answer, header and body; closing: the connection ends after it.
QByteArray HttpAnswer(int status, const QByteArray& contentType, const QByteArray& body,
                      const THeaders& headers = {}, bool closing = false);
// The body of every refusal: {"error":"words"}.
QByteArray ErrorBody(const QString& words);
