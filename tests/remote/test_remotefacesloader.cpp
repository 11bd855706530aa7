// The network faces' library is loaded once, from the build tree that made the program when no
// installation holds it; an installed program never looks in a build tree; a library that cannot
// be loaded is told in words.

#include "RemoteFaces.h"
#include "RemoteFacesLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestRemoteFacesLoader : public QObject
{
    Q_OBJECT

private slots:
    void loadsOnceFromTheBuildTree()
    {
        QString why;
        IRemoteFaces* faces = LoadRemoteFaces(&why);
        QVERIFY2(faces, qPrintable(why));
        QCOMPARE(LoadRemoteFaces(&why), faces);
        int width = 0;
        QVERIFY(!faces->QrModules(QStringLiteral("http://127.0.0.1:8090/"), &width).isEmpty());
        QVERIFY(width > 0);
    }

    void placesOfAProgram_data()
    {
        QTest::addColumn<bool>("inBuildTree");
        QTest::newRow("a program of the build tree") << true;
        QTest::newRow("an installed program") << false;
    }
    void placesOfAProgram()
    {
        QFETCH(bool, inBuildTree);
        QTemporaryDir installed;
        QVERIFY(installed.isValid());
        const QString folder =
            inBuildTree ? QCoreApplication::applicationDirPath() : installed.path();
        const QStringList places = RemoteFacesPlaces(folder);
        QCOMPARE(places.size(), inBuildTree ? 2 : 1);
#ifdef Q_OS_WIN
        QCOMPARE(places.first(), folder);
#else
        QVERIFY2(places.first().startsWith(QDir::cleanPath(folder + "/../lib/")) &&
                     places.first().endsWith("/quorvane"),
                 qPrintable(places.first()));
#endif
        if (inBuildTree)
            QVERIFY2(QFileInfo(QDir(places.last()).filePath(QUORVANE_TEST_FACES_FILE)).isFile(),
                     qPrintable(places.last()));
    }

    void refusalsAreToldInWords_data()
    {
        // Folders: "empty", "text" (a text file under the library's name), "foreign" (a plugin of
        // another interface), "built" (the build tree's library).
        QTest::addColumn<QStringList>("places");
        QTest::addColumn<QString>("named");  // the folder whose file is named; none: every folder
        QTest::addColumn<QString>("reason"); // how the words after "cannot be loaded: " begin
        QTest::newRow("in no place") << QStringList{"empty", "empty"} << QString() << QString();
        QTest::newRow("not a library") << QStringList{"text"} << "text" << QString();
        QTest::newRow("another version's") << QStringList{"foreign"} << "foreign"
                                           << "it is not the library of this program's version (it "
                                              "does not offer " IRemoteFaces_iid ")";
        QTest::newRow("a bad one first, a good one after")
            << QStringList{"empty", "text", "built"} << "text" << QString();
    }
    void refusalsAreToldInWords()
    {
        QFETCH(QStringList, places);
        QFETCH(QString, named);
        QFETCH(QString, reason);
        const QString file = QStringLiteral(QUORVANE_TEST_FACES_FILE);
        QTemporaryDir empty;
        QTemporaryDir text;
        QVERIFY(empty.isValid() && text.isValid());
        QFile notLibrary(text.filePath(file));
        QVERIFY(notLibrary.open(QIODevice::WriteOnly));
        notLibrary.write("not a library\n");
        notLibrary.close();
        const QHash<QString, QString> folders{
            {"empty", empty.path()},
            {"text", text.path()},
            {"foreign", QStringLiteral(QUORVANE_TEST_FOREIGN_DIR)},
            {"built", RemoteFacesPlaces(QCoreApplication::applicationDirPath()).last()},
        };
        QStringList given;
        QStringList shown;
        for (const QString& place : places) {
            given << folders.value(place);
            shown << QDir::toNativeSeparators(folders.value(place));
        }

        QString why;
        QCOMPARE(LoadRemoteFacesFrom(given, &why), nullptr);
        if (named.isEmpty()) {
            QCOMPARE(why, QStringLiteral("the network faces' library %1 cannot be loaded: it is in "
                                         "none of %2")
                              .arg(file, shown.join(QStringLiteral(", "))));
            return;
        }
        const QString told =
            QStringLiteral("the network faces' library %1 cannot be loaded: ")
                .arg(QDir::toNativeSeparators(QDir(folders.value(named)).filePath(file)));
        QVERIFY2(why.startsWith(told + reason), qPrintable(why));
        QVERIFY2(why.size() > told.size(), qPrintable(why));
    }
};

QTEST_GUILESS_MAIN(TestRemoteFacesLoader)
#include "test_remotefacesloader.moc"
