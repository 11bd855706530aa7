// The paths of a request run by the owner of a line for another program: opened from that
// program's working directory, and told in its words, for people and in JSON alike.

#include "GivenPaths.h"

#include <QDir>
#include <QTest>

class TestGivenPaths : public QObject
{
    Q_OBJECT

private slots:
    void pathsAreOpenedFromTheWorkingDirectory_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("directory");
        QTest::newRow("a relative file") << QStringList{"read-block", "1", "3", "kept/a.txt"}
                                         << "/home/show/kept/a.txt" << QString();
        QTest::newRow("a relative directory")
            << QStringList{"read-all", "../kept"} << QString() << "/home/show/../kept";
        QTest::newRow("an absolute file")
            << QStringList{"write-block", "1", "3", "/srv/a.txt"} << "/srv/a.txt" << QString();
        QTest::newRow("no path") << QStringList{"key", "1", "enter"} << QString() << QString();
    }
    void pathsAreOpenedFromTheWorkingDirectory()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        QFETCH(QString, directory);
        TCtlRequest request = ParseCtlRequest(arguments);
        QCOMPARE(request.kind, TCtlRequest::Kind::Run);
        const TGivenPaths paths(request, "/home/show");
        QCOMPARE(request.File, file);
        QCOMPARE(request.Directory, directory);
    }

    void pathsAreToldAsGiven_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("asGiven");
        QTest::newRow("a line for people")
            << QStringList{"read-block", "2", "93", "kept/a.txt"}
            << "projector 2: read-block source 93 to /home/show/kept/a.txt: done"
            << "projector 2: read-block source 93 to kept/a.txt: done";
        QTest::newRow("a file of a directory, twice")
            << QStringList{"compare", "set"}
            << "cannot read /home/show/set/Projector1_Source3.txt or /home/show/set/x"
            << "cannot read set/Projector1_Source3.txt or set/x";
        QTest::newRow("in the system's separators")
            << QStringList{"read-all", "kept/day"}
            << QDir::toNativeSeparators("/home/show/kept/day")
            << QDir::toNativeSeparators("kept/day");
        QTest::newRow("a JSON string with a quote")
            << QStringList{"read-block", "2", "93", "a\"b.txt"}
            << "{\"file\":\"/home/show/a\\\"b.txt\",\"result\":\"done\"}"
            << "{\"file\":\"a\\\"b.txt\",\"result\":\"done\"}";
        QTest::newRow("an absolute path stays")
            << QStringList{"read-block", "2", "93", "/home/show/a.txt"}
            << "to /home/show/a.txt: done"
            << "to /home/show/a.txt: done";
        QTest::newRow("another path stays")
            << QStringList{"read-block", "2", "93", "a.txt"} << "to /home/other/a.txt: done"
            << "to /home/other/a.txt: done";
    }
    void pathsAreToldAsGiven()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, told);
        QFETCH(QString, asGiven);
        TCtlRequest request = ParseCtlRequest(arguments);
        const TGivenPaths paths(request, "/home/show");
        QCOMPARE(paths.AsGiven(told), asGiven);
    }
};

QTEST_GUILESS_MAIN(TestGivenPaths)
#include "test_givenpaths.moc"
