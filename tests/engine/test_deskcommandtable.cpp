// The desk's commands by name: the frames each queues for one projector, the keys as the command
// line names them, and the names that queue nothing.

#include "DeskCommandTable.h"
#include "UBarco.h"

#include <array>
#include <QSet>
#include <QTest>

namespace
{

using Command = std::array<int, 6>; // Addr, Cmd, Dat1..Dat4
using Commands = QList<Command>;

QList<QByteArray> Frames(const Commands& commands)
{
    QList<QByteArray> frames;
    for (const Command& c : commands)
        frames.append(UBarco::BuildCommand(c[0], c[1], c[2], c[3], c[4], c[5]));
    return frames;
}

} // namespace

class TestDeskCommandTable : public QObject
{
    Q_OBJECT

private slots:
    // Every command of one frame or more, to the projector of the row.
    void aCommandsFrames_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("address");
        QTest::addColumn<Commands>("frames");
        const struct {
            const char* name;
            int code;
        } keys[] = {{"adjust", 0x09}, {"exit", 0x08}, {"enter", 0x07}, {"standby", 0x0E},
                    {"text", 0x0D},   {"0", 0x10},    {"1", 0x11},     {"5", 0x15},
                    {"9", 0x19},      {"up", 0x21},   {"down", 0x22},  {"right", 0x23},
                    {"left", 0x24}};
        for (const auto& key : keys)
            QTest::addRow("key %s", key.name) << QStringLiteral("key %1").arg(key.name) << 3
                                              << Commands{{3, key.code, 0, 0, 0, 0}};
        QTest::newRow("the lowest address") << "key adjust" << 1 << Commands{{1, 0x09, 0, 0, 0, 0}};
        QTest::newRow("the highest address")
            << "key adjust" << 16 << Commands{{16, 0x09, 0, 0, 0, 0}};
        QTest::newRow("brightness up") << "brightness up" << 2 << Commands{{2, 0x2A, 0, 0, 0, 0}};
        QTest::newRow("brightness down")
            << "brightness down" << 2 << Commands{{2, 0x2B, 0, 0, 0, 0}};
        QTest::newRow("contrast up") << "contrast up" << 2 << Commands{{2, 0x28, 0, 0, 0, 0}};
        QTest::newRow("contrast down") << "contrast down" << 2 << Commands{{2, 0x29, 0, 0, 0, 0}};
        // The beam is off while the pause is on.
        QTest::newRow("beam on: the pause off")
            << "beam on" << 4 << Commands{{4, 0x51, 1, 0, 0, 0}};
        QTest::newRow("beam off: the pause on")
            << "beam off" << 4 << Commands{{4, 0x51, 1, 0, 0, 1}};
        QTest::newRow("text on") << "text on" << 4 << Commands{{4, 0x51, 6, 0, 0, 1}};
        QTest::newRow("text off") << "text off" << 4 << Commands{{4, 0x51, 6, 0, 0, 0}};
        const struct {
            const char* name;
            int valueId;
        } values[] = {{"red gain", 0x39},      {"red cut off", 0x3B}, {"green gain", 0x3D},
                      {"green cut off", 0x3E}, {"blue gain", 0x3A},   {"blue cut off", 0x3C}};
        for (const auto& value : values) {
            // The step, then the read-back of the value stepped.
            QTest::addRow("%s up", value.name) << QStringLiteral("%1 up").arg(value.name) << 5
                                               << Commands{{5, 0x79, value.valueId, 0, 0x01, 0},
                                                           {5, 0x7A, value.valueId, 0, 0, 0}};
            QTest::addRow("%s down", value.name) << QStringLiteral("%1 down").arg(value.name) << 5
                                                 << Commands{{5, 0x79, value.valueId, 0, 0xFF, 0},
                                                             {5, 0x7A, value.valueId, 0, 0, 0}};
        }
        QTest::newRow("read values: top to bottom of the colour setup")
            << "read values" << 6 << Commands{{6, 0x7A, 0x39, 0, 0, 0}, {6, 0x7A, 0x3B, 0, 0, 0},
                                              {6, 0x7A, 0x3D, 0, 0, 0}, {6, 0x7A, 0x3E, 0, 0, 0},
                                              {6, 0x7A, 0x3A, 0, 0, 0}, {6, 0x7A, 0x3C, 0, 0, 0}};
        QTest::newRow("read source") << "read source" << 7 << Commands{{7, 0x4A, 0, 0, 0, 0}};
        QTest::newRow("source 3: the key 3") << "source 3" << 7 << Commands{{7, 0x13, 0, 0, 0, 0}};
        QTest::newRow("source 93: the keys 9 and 3")
            << "source 93" << 7 << Commands{{7, 0x19, 0, 0, 0, 0}, {7, 0x13, 0, 0, 0, 0}};
        QTest::newRow("read block, with the parameters")
            << "read block" << 8 << Commands{{8, 0x72, 0x12, 0x34, 0x56, 0x78}};
    }
    void aCommandsFrames()
    {
        QFETCH(QString, command);
        QFETCH(int, address);
        QFETCH(Commands, frames);
        const TDeskCommandData data{{0x12, 0x34, 0x56, 0x78}, {}};
        QCOMPARE(DeskCommandTable::Frames(command, address, data), Frames(frames));
    }

    // The block write in its two pieces, each acknowledged on its own: the head with the
    // parameters, then the block and its sum.
    void theBlockWriteGoesInTwoPieces()
    {
        const QByteArray block(UBarco::BlockSize, '\x5A');
        const TDeskCommandData data{{0x01, 0x02, 0x03, 0x04}, block};
        const QByteArray whole = UBarco::BuildBlockWrite(9, 0x71, 0x01, 0x02, 0x03, 0x04, block);

        const QList<QByteArray> frames = DeskCommandTable::Frames(u"write block", 9, data);

        QCOMPARE(frames.size(), 2);
        QCOMPARE(frames[0].size(), UBarco::CommandFrameSize);
        QCOMPARE(frames[0] + frames[1], whole);
    }

    // A name that is not in the table, or an address that does not exist, queues nothing.
    void nothingForAnUnknownNameOrAddress_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("address");
        QTest::newRow("address 0") << "key adjust" << 0;
        QTest::newRow("address 17") << "key adjust" << 17;
        QTest::newRow("a negative address") << "read source" << -1;
        QTest::newRow("a key that the remote control lacks") << "key menu" << 1;
        QTest::newRow("a key without its word") << "adjust" << 1;
        QTest::newRow("a source without digit keys") << "source 4" << 1;
        QTest::newRow("no name") << "" << 1;
    }
    void nothingForAnUnknownNameOrAddress()
    {
        QFETCH(QString, command);
        QFETCH(int, address);
        QVERIFY(DeskCommandTable::Frames(command, address).isEmpty());
    }

    // Each name of the table once, and each with frames.
    void everyNameQueuesFrames()
    {
        const QStringList names = DeskCommandTable::Names();
        QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), names.size());
        for (const QString& name : names)
            QVERIFY2(!DeskCommandTable::Frames(name, 1).isEmpty(), qPrintable(name));
        for (const QString& key : DeskCommandTable::KeyNames())
            QVERIFY2(names.contains(DeskCommandTable::KeyCommand(key)), qPrintable(key));
        for (const QString& value : DeskCommandTable::ColourValueNames()) {
            QVERIFY2(names.contains(value + " up"), qPrintable(value));
            QVERIFY2(names.contains(value + " down"), qPrintable(value));
        }
    }

    // The values that a step moves, by the one word that requests name them with: the frames
    // of their steps, and the colour value id that a read-back answers with.
    void stepValuesByWord_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("up");
        QTest::addColumn<Commands>("frames");
        QTest::addColumn<int>("valueId"); // -1: none, not read back
        QTest::newRow("brightness up")
            << "brightness" << true << Commands{{7, 0x2A, 0, 0, 0, 0}} << -1;
        QTest::newRow("contrast down")
            << "contrast" << false << Commands{{7, 0x29, 0, 0, 0, 0}} << -1;
        QTest::newRow("red-gain up")
            << "red-gain" << true << Commands{{7, 0x79, 0x39, 0, 0x01, 0}, {7, 0x7A, 0x39, 0, 0, 0}}
            << 0x39;
        QTest::newRow("green-cut-off down")
            << "green-cut-off" << false
            << Commands{{7, 0x79, 0x3E, 0, 0xFF, 0}, {7, 0x7A, 0x3E, 0, 0, 0}} << 0x3E;
        QTest::newRow("blue-cut-off up")
            << "blue-cut-off" << true
            << Commands{{7, 0x79, 0x3C, 0, 0x01, 0}, {7, 0x7A, 0x3C, 0, 0, 0}} << 0x3C;
        QTest::newRow("a colour without gain or cut-off") << "green" << true << Commands{} << -1;
    }
    void stepValuesByWord()
    {
        QFETCH(QString, word);
        QFETCH(bool, up);
        QFETCH(Commands, frames);
        QFETCH(int, valueId);
        QCOMPARE(DeskCommandTable::Frames(DeskCommandTable::StepCommand(word, up), 7),
                 Frames(frames));
        const std::optional<quint8> id = DeskCommandTable::ColourValueId(word);
        QCOMPARE(id ? int(*id) : -1, valueId);
        QCOMPARE(DeskCommandTable::StepValueWords().contains(word), !frames.isEmpty());
    }

    // Every value that a step moves, each once: brightness, contrast and the six colour values,
    // the colour values in the order that "read values" reads them.
    void everyStepValueOnce()
    {
        QCOMPARE(DeskCommandTable::StepValueWords(),
                 (QStringList{"brightness", "contrast", "red-gain", "red-cut-off", "green-gain",
                              "green-cut-off", "blue-gain", "blue-cut-off"}));
        QList<QByteArray> reads;
        for (const QString& word : DeskCommandTable::StepValueWords()) {
            if (const std::optional<quint8> id = DeskCommandTable::ColourValueId(word))
                reads.append(UBarco::BuildReadValue(7, *id));
        }
        QCOMPARE(DeskCommandTable::Frames(QStringLiteral("read values"), 7), reads);
    }

    // The keys as a person names them, in any case: their codes, and no code for other words.
    void keysByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code"); // -1: no key
        QTest::newRow("adjust") << "adjust" << 0x09;
        QTest::newRow("in capitals") << "ENTER" << 0x07;
        QTest::newRow("mixed case") << "Standby" << 0x0E;
        QTest::newRow("digit 0") << "0" << 0x10;
        QTest::newRow("digit 9") << "9" << 0x19;
        QTest::newRow("left") << "left" << 0x24;
        QTest::newRow("two digits") << "93" << -1;
        QTest::newRow("a signed digit") << "+1" << -1;
        QTest::newRow("menu") << "menu" << -1;
        QTest::newRow("a command, not a key") << "brightness up" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void keysByName()
    {
        QFETCH(QString, name);
        QFETCH(int, code);
        const std::optional<quint8> found = DeskCommandTable::KeyCode(name);
        QCOMPARE(found ? int(*found) : -1, code);
        if (found)
            QCOMPARE(DeskCommandTable::KeyCommand(name), "key " + name.toLower());
    }

    // The keys as the command line lists them to people, the digits as one run.
    void theKeysInWords()
    {
        QCOMPARE(DeskCommandTable::KeyWords(),
                 "adjust, exit, enter, standby, text, 0 to 9, up, down, left, right");
    }
};

QTEST_GUILESS_MAIN(TestDeskCommandTable)
#include "test_deskcommandtable.moc"
