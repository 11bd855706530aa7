#include "PageFiles.h"

#include <QFile>

bool FindPageFile(const QString& path, TPageFile* file)
{
    static const struct {
        const char* Path;
        const char* Resource;
        const char* ContentType;
    } files[] = {
        {"/", ":/remote/page/index.html", "text/html; charset=utf-8"},
        {"/remote.js", ":/remote/page/remote.js", "text/javascript; charset=utf-8"},
        {"/remote.css", ":/remote/page/remote.css", "text/css; charset=utf-8"},
    };
    for (const auto& candidate : files) {
        if (path != QLatin1String(candidate.Path))
            continue;
        QFile resource(QString::fromLatin1(candidate.Resource));
        if (!resource.open(QIODevice::ReadOnly))
            return false;
        file->Body = resource.readAll();
        file->ContentType = candidate.ContentType;
        return true;
    }
    return false;
}

THeaders PageHeaders()
{
    return {
        {"Content-Security-Policy",
         "default-src 'self'; connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; "
         "form-action 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"Cache-Control", "no-store"},
    };
}
