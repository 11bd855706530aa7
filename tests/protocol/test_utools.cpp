#include "UTools.h"

#include <QTest>

class TestUTools : public QObject
{
    Q_OBJECT
private slots:
    void byteToHex() { QCOMPARE(UTools::ByteToHex(std::uint8_t(10)), QStringLiteral("0A")); }
};

QTEST_APPLESS_MAIN(TestUTools)
#include "test_utools.moc"
