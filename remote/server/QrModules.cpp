#include "QrModules.h"

#include <qrencode.h>

QList<bool> EncodeQr(const QString& text, int* width)
{
    *width = 0;
    QRcode* code = QRcode_encodeString(text.toUtf8().constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return {};
    QList<bool> modules;
    modules.reserve(code->width * code->width);
    for (int i = 0; i < code->width * code->width; ++i)
        modules.append(code->data[i] & 1);
    *width = code->width;
    QRcode_free(code);
    return modules;
}
