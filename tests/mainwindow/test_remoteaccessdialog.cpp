// The window's network faces and their dialog, with the faces' library a test double: a face
// listens only once switched on, and where the operator chose, asking for the secret of its file;
// the library is loaded only then; a new code ends the sessions and is written first; a face that
// cannot listen says why in words; the switches are kept per user, apart from the desk's settings;
// while another program holds the line, the dialog says so and serves nothing.

#include "ConfigHome.h"
#include "FakePortWindow.h"
#include "FakeRemoteFaces.h"
#include "QrCodeView.h"
#include "RemoteAccessDialog.h"
#include "TestFiles.h"
#include "WindowFaces.h"

#include <algorithm>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using TFace = TWindowFaces::TFace;

namespace
{

// The window's faces on the double of the library, with secret files of the test's own.
struct TAccessUnderTest {
    TFakeRemoteFaces faces;
    TFakeRemoteDesk desk;
    int loads = 0;
    // Set: the library cannot be loaded, for this reason.
    QString loadFailure;
    TWindowFaces access;
    TRemoteAccessDialog dialog{access};

    explicit TAccessUnderTest(const QTemporaryDir& dir, bool held = true)
        : access(
              [this](QString* why) -> IRemoteFaces* {
                  ++loads;
                  if (!loadFailure.isEmpty()) {
                      *why = loadFailure;
                      return nullptr;
                  }
                  return &faces;
              },
              desk, TRemoteSecretFiles{dir.filePath("remote-code"), dir.filePath("pjlink-password")})
    {
        access.SetLineHeld(held);
    }
    void ChooseAddress(const QString& host)
    {
        const int index = dialog.ComboBoxListenAddress->findData(host);
        QVERIFY2(index >= 0, qPrintable(host));
        dialog.ComboBoxListenAddress->setCurrentIndex(index);
        emit dialog.ComboBoxListenAddress->activated(index);
    }
};

QString FileSecret(const QString& path)
{
    return QString::fromLatin1(ReadAll(path).trimmed());
}

} // namespace

class TestRemoteAccessDialog : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;
    std::unique_ptr<QTemporaryDir> dir;

    QString CodeFile() const { return dir->filePath("remote-code"); }
    QString PasswordFile() const { return dir->filePath("pjlink-password"); }

private slots:
    void initTestCase() { QVERIFY(configHome.IsValid()); }
    void init()
    {
        OpenRemoteSettings()->clear();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }

    // Off until switched on: nothing is loaded, no secret made, no port opened.
    void offUntilSwitchedOn()
    {
        TAccessUnderTest under(*dir);
        QCOMPARE(under.loads, 0);
        QVERIFY(!QFile::exists(CodeFile()) && !QFile::exists(PasswordFile()));
        QVERIFY(!under.dialog.CheckBoxServePage->isChecked());
        QVERIFY(!under.dialog.CheckBoxServePjlink->isChecked());
        QCOMPARE(under.dialog.ComboBoxListenAddress->currentData().toString(),
                 QStringLiteral("127.0.0.1"));
        QCOMPARE(under.dialog.ComboBoxListenAddress->itemData(0).toString(),
                 QStringLiteral("127.0.0.1"));
        QCOMPARE(under.dialog.SpinBoxPagePort->value(), 8090);
        QCOMPARE(under.dialog.SpinBoxPjlinkPort->value(), 4352);
        QCOMPARE(under.dialog.LabelPageState->text(), QStringLiteral("Off."));
    }

    // Switched on, the page listens on the address and port chosen, asking for the code of its
    // file, and the dialog shows the address to open, the code and the address as a QR code.
    void switchingOnListensOnTheChosenAddress_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("loopback, the usual port") << "127.0.0.1" << 8090;
        QTest::newRow("all addresses, another port") << "0.0.0.0" << 8123;
    }
    void switchingOnListensOnTheChosenAddress()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        TAccessUnderTest under(*dir);
        under.ChooseAddress(host);
        under.dialog.SpinBoxPagePort->setValue(port);
        QCOMPARE(under.loads, 0);
        under.dialog.CheckBoxServePage->click();

        QCOMPARE(under.loads, 1);
        QVERIFY(under.faces.Server);
        QCOMPARE(under.faces.Server->Listens.size(), 1);
        const TRemoteListen listened = under.faces.Server->Listens.constFirst();
        QCOMPARE(listened.host, host);
        QCOMPARE(listened.port, quint16(port));
        QCOMPARE(listened.secret, FileSecret(CodeFile()));
        QCOMPARE(listened.secret.size(), GeneratedSecretLength);
        QVERIFY(!under.faces.Pjlink);

        const QString address = QStringLiteral("http://%1:%2/").arg(host).arg(port);
        QCOMPARE(under.dialog.LabelPageAddress->text(), address);
        QCOMPARE(under.dialog.LabelAccessCode->text(), listened.secret);
        QVERIFY2(under.dialog.LabelPageState->text().startsWith("Serving"),
                 qPrintable(under.dialog.LabelPageState->text()));
        QCOMPARE(under.faces.QrTexts, QStringList{address});
        QCOMPARE(under.dialog.QrCodePage->ModuleCount(), 21);
        QVERIFY(std::none_of(under.desk.Logged.cbegin(), under.desk.Logged.cend(),
                             [&](const QString& line) { return line.contains(listened.secret); }));

        // Switched off, it closes; on again, it takes the same code.
        under.dialog.CheckBoxServePage->click();
        QVERIFY(!under.faces.Server->IsListening());
        QCOMPARE(under.dialog.LabelPageAddress->text(), QStringLiteral("-"));
        QCOMPARE(under.dialog.QrCodePage->ModuleCount(), 0);
        under.dialog.CheckBoxServePage->click();
        QCOMPARE(under.faces.Server->Listens.constLast().secret, listened.secret);
        QCOMPARE(under.loads, 1);
    }

    // A listening page moves at once to another address or port; the same place again is no move.
    void listeningPageMoves()
    {
        OpenRemoteSettings()->setValue("ServePage", true);
        TAccessUnderTest under(*dir);
        QCOMPARE(under.faces.Server->Listens.size(), 1);
        under.access.SetLineHeld(true);
        QCOMPARE(under.faces.Server->Listens.size(), 1);
        under.dialog.SpinBoxPagePort->setValue(8100);
        QCOMPARE(under.faces.Server->Listens.size(), 2);
        QCOMPARE(under.faces.Server->Listens.constLast().port, quint16(8100));
        under.ChooseAddress("0.0.0.0");
        QCOMPARE(under.faces.Server->Listens.constLast().host, QStringLiteral("0.0.0.0"));
        QCOMPARE(under.faces.Server->Listens.size(), 3);
    }

    // "End sessions and make a new code" writes a new code into the file first and hands it to
    // the page, which ends every session; the dialog shows it.
    void newCodeEndsSessionsAndWritesTheFile()
    {
        TAccessUnderTest under(*dir);
        under.dialog.CheckBoxServePage->click();
        const QString first = FileSecret(CodeFile());
        under.faces.Server->ClientList = {{"192.0.2.7", "page", QDateTime::currentDateTime()}};
        under.faces.Server->TellChanged();
        QVERIFY(under.dialog.LabelPageClients->text().startsWith("192.0.2.7, page, since "));

        under.dialog.ButtonNewCode->click();
        const QString second = FileSecret(CodeFile());
        QVERIFY(second != first);
        QCOMPARE(second.size(), GeneratedSecretLength);
        QCOMPARE(under.faces.Server->Secrets, QStringList{second});
        QCOMPARE(under.dialog.LabelAccessCode->text(), second);
        QCOMPARE(under.dialog.LabelPageClients->text(), QStringLiteral("none"));
        // The page listens on as it did, with no new port.
        QCOMPARE(under.faces.Server->Listens.size(), 1);
        QVERIFY(under.faces.Server->IsListening());
    }

    // A page that does not listen says why in words, and the switch stays as the operator set
    // it.
    void failureShownInWords_data()
    {
        QTest::addColumn<QString>("listenFailure");
        QTest::addColumn<QString>("loadFailure");
        QTest::addColumn<bool>("codeOpenToOthers");
        QTest::addColumn<QString>("words");
        QTest::newRow("address in use")
            << "127.0.0.1 port 8090 is in use by another program" << QString() << false
            << "Not served: 127.0.0.1 port 8090 is in use by another program";
        QTest::newRow("library missing")
            << QString() << "libquorvane-remote.so: cannot open shared object file" << false
            << "Not served: The network faces cannot be loaded: libquorvane-remote.so: cannot "
               "open shared object file";
#ifdef Q_OS_UNIX
        QTest::newRow("code file open to others")
            << QString() << QString() << true << "is open to other users (mode 0644)";
#endif
    }
    void failureShownInWords()
    {
        QFETCH(QString, listenFailure);
        QFETCH(QString, loadFailure);
        QFETCH(bool, codeOpenToOthers);
        QFETCH(QString, words);
        if (codeOpenToOthers) {
            WriteFile(CodeFile(), "k7m2x9pq\n");
            QFile::setPermissions(CodeFile(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ReadGroup | QFile::ReadOther);
        }
        TAccessUnderTest under(*dir);
        under.loadFailure = loadFailure;
        if (!listenFailure.isEmpty()) {
            // The face is made at the first switch; its listening fails from then on.
            under.dialog.CheckBoxServePage->click();
            under.dialog.CheckBoxServePage->click();
            under.faces.Server->ListenFailure = listenFailure;
        }
        under.dialog.CheckBoxServePage->click();
        QVERIFY(under.dialog.CheckBoxServePage->isChecked());
        QVERIFY(!under.access.Listening(TFace::Page));
        QVERIFY2(under.dialog.LabelPageState->text().contains(words),
                 qPrintable(under.dialog.LabelPageState->text()));
        QCOMPARE(under.dialog.LabelPageAddress->text(), QStringLiteral("-"));
        QVERIFY(!under.dialog.LabelPageState->text().contains("k7m2x9pq"));
    }

    // PJLink listens on the page's address from its base port on, with the password of its file;
    // a new password is written and handed to it.
    void pjlink()
    {
        TAccessUnderTest under(*dir);
        under.ChooseAddress("0.0.0.0");
        under.dialog.SpinBoxPjlinkPort->setValue(5000);
        QCOMPARE(under.dialog.LabelPjlinkPorts->text(),
                 QStringLiteral("projector n on port 5000 + n - 1, up to 5015 for projector 16"));
        under.dialog.CheckBoxServePjlink->click();
        QVERIFY(under.faces.Pjlink);
        QVERIFY(!under.faces.Server);
        const TRemoteListen listened = under.faces.Pjlink->Listens.constLast();
        QCOMPARE(listened.host, QStringLiteral("0.0.0.0"));
        QCOMPARE(listened.port, quint16(5000));
        QCOMPARE(listened.secret, FileSecret(PasswordFile()));
        QCOMPARE(under.dialog.LabelPjlinkPassword->text(), listened.secret);
        QCOMPARE(under.dialog.LabelPjlinkState->text(),
                 QStringLiteral("Serving the projectors of the range on all addresses."));

        under.faces.Pjlink->Wrong = 3;
        under.faces.Pjlink->TellChanged();
        QCOMPARE(under.dialog.LabelWrongPasswords->text(), QStringLiteral("Wrong passwords tried: 3"));
        under.dialog.ButtonNewPassword->click();
        QCOMPARE(under.faces.Pjlink->Secrets, QStringList{FileSecret(PasswordFile())});
        QVERIFY(FileSecret(PasswordFile()) != listened.secret);
        QVERIFY(!QFile::exists(CodeFile()));
    }

    // The switches, the address and the ports are the user's, kept apart from the desk's
    // settings, and the next window serves as this one did.
    void settingsPersistPerUser()
    {
        {
            TAccessUnderTest under(*dir);
            under.ChooseAddress("0.0.0.0");
            under.dialog.SpinBoxPagePort->setValue(8091);
            under.dialog.SpinBoxPjlinkPort->setValue(4400);
            under.dialog.CheckBoxServePage->click();
            under.dialog.CheckBoxServePjlink->click();
        }
        QVERIFY(ReadRemoteSettings(*OpenRemoteSettings()) ==
                (TRemoteSettings{true, "0.0.0.0", 8091, true, 4400}));
        QVERIFY(ProgramSettings()->allKeys().isEmpty());

        TAccessUnderTest next(*dir);
        QVERIFY(next.dialog.CheckBoxServePage->isChecked());
        QVERIFY(next.dialog.CheckBoxServePjlink->isChecked());
        QCOMPARE(next.dialog.ComboBoxListenAddress->currentData().toString(),
                 QStringLiteral("0.0.0.0"));
        QCOMPARE(next.dialog.SpinBoxPagePort->value(), 8091);
        QCOMPARE(next.faces.Server->Listens.constLast().port, quint16(8091));
        QCOMPARE(next.faces.Pjlink->Listens.constLast().port, quint16(4400));
    }

    // The addresses offered: loopback first, this computer's own, none that needs its network
    // named (IPv6 link-local), and all addresses last.
    void listenChoices()
    {
        const QList<TRemoteAccessDialog::TListenChoice> choices = TRemoteAccessDialog::ListenChoices();
        QVERIFY(choices.size() >= 2);
        QCOMPARE(choices.constFirst().host, QStringLiteral("127.0.0.1"));
        QCOMPARE(choices.constLast().host, QStringLiteral("0.0.0.0"));
        QCOMPARE(choices.constLast().caption, QStringLiteral("All addresses (0.0.0.0)"));
        for (const TRemoteAccessDialog::TListenChoice& choice : choices.mid(1, choices.size() - 2)) {
            const QHostAddress address(choice.host);
            QVERIFY2(!address.isNull() && !address.isLinkLocal() && !address.isLoopback(),
                     qPrintable(choice.host));
            QVERIFY2(choice.caption.startsWith(choice.host + " ("), qPrintable(choice.caption));
        }
    }

    // A kept address that this computer has no more stays listed and chosen: the page's failure
    // to listen there then says why.
    void keptAddressNoLongerHere()
    {
        OpenRemoteSettings()->setValue("PageAddress", "192.0.2.250");
        TAccessUnderTest under(*dir);
        const QComboBox* list = under.dialog.ComboBoxListenAddress;
        QCOMPARE(list->currentData().toString(), QStringLiteral("192.0.2.250"));
        QVERIFY2(list->currentText().contains("not an address of this computer now"),
                 qPrintable(list->currentText()));
        QCOMPARE(list->itemData(list->count() - 2).toString(), QStringLiteral("0.0.0.0"));
    }

    // While another program holds the line, it serves the faces: the window's close, the dialog
    // says who serves them and its switches are off; once the window holds the line again, its
    // faces listen as switched.
    void lineHeldByAnother()
    {
        TAccessUnderTest under(*dir);
        under.dialog.CheckBoxServePage->click();
        under.dialog.CheckBoxServePjlink->click();
        QVERIFY(under.dialog.LabelLine->isHidden());

        under.faces.Server->ClientList = {{"192.0.2.7", "page", QDateTime::currentDateTime()}};
        under.access.SetLineHeld(false, "quorvanectl serve (process 9849)");
        QVERIFY(!under.faces.Server->IsListening() && !under.faces.Pjlink->IsListening());
        QCOMPARE(under.dialog.LabelPageClients->text(), QStringLiteral("none"));
        QVERIFY(!under.dialog.LabelLine->isHidden());
        QVERIFY2(under.dialog.LabelLine->text().contains("held by quorvanectl serve (process 9849)"),
                 qPrintable(under.dialog.LabelLine->text()));
        for (const QCheckBox* box :
             {under.dialog.CheckBoxServePage, under.dialog.CheckBoxServePjlink}) {
            QVERIFY(!box->isChecked());
            QVERIFY(!box->isEnabled());
        }
        QVERIFY(!under.dialog.ButtonNewCode->isEnabled() && !under.dialog.ButtonNewPassword->isEnabled());
        QVERIFY(ReadRemoteSettings(*OpenRemoteSettings()).ServePage);
        // The owner asks for the secrets of its own files, and has clients of its own.
        QCOMPARE(under.dialog.LabelAccessCode->text(), QStringLiteral("-"));
        QCOMPARE(under.dialog.LabelPjlinkPassword->text(), QStringLiteral("-"));
        QCOMPARE(under.dialog.LabelPageState->text(), QStringLiteral("Not served by this window."));

        under.access.SetLineHeld(true);
        QVERIFY(under.faces.Server->IsListening() && under.faces.Pjlink->IsListening());
        QVERIFY(under.dialog.CheckBoxServePage->isChecked() && under.dialog.CheckBoxServePage->isEnabled());
        QVERIFY(under.dialog.ButtonNewCode->isEnabled());
        QVERIFY(under.dialog.LabelLine->isHidden());
    }

    // Before the window holds its line (its port not open yet), a face switched on waits for it.
    void switchedOnBeforeTheLineIsHeld()
    {
        TAccessUnderTest under(*dir, false);
        QVERIFY(under.dialog.CheckBoxServePage->isEnabled());
        under.dialog.CheckBoxServePage->click();
        QCOMPARE(under.loads, 0);
        QVERIFY2(under.dialog.LabelLine->text().contains("does not hold its line yet"),
                 qPrintable(under.dialog.LabelLine->text()));
        under.access.SetLineHeld(true);
        QVERIFY(under.faces.Server && under.faces.Server->IsListening());
    }

    // "Tools", "Remote access..." is the menu's last item, on the window's own faces from the
    // start, and opens the dialog on the faces it shows; without faces it is disabled.
    void windowMenu()
    {
        FakePortWindow w;
        QCOMPARE(w.form.Tools1->actions().constLast(), w.form.RemoteAccess1);
        QCOMPARE(w.form.RemoteAccess1->text(), QStringLiteral("&Remote access..."));
        QVERIFY(w.form.RemoteAccess1->isEnabled());
        QCOMPARE(w.form.NetworkFaces, w.form.OwnFaces.get());
        TAccessUnderTest under(*dir);
        w.form.SetNetworkFaces(&under.access);
        QVERIFY(w.form.RemoteAccess1->isEnabled());
        w.form.RemoteAccess1->trigger();
        QVERIFY(w.form.RemoteAccessDialog && w.form.RemoteAccessDialog->isVisible());
        w.form.SetNetworkFaces(nullptr);
        QVERIFY(!w.form.RemoteAccessDialog);
        QVERIFY(!w.form.RemoteAccess1->isEnabled());
    }
};

QTEST_MAIN(TestRemoteAccessDialog)
#include "test_remoteaccessdialog.moc"
