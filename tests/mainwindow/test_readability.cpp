// Readability of every page, menu, dialog and message box in each view, measured on the pixels of
// screenshots: each text against the ground it stands on, at least 4.5 : 1 in Normal and Dark;
// at night no pixel with green or blue above a small limit and none brighter than a dim red.
//
// A text's contrast is found without knowing its colours: the widget is drawn once as it is and
// once with its text colours transparent; the pixels that differ are its text, the second drawing
// gives the ground under each, and the text's contrast is the highest ratio among them (the core
// of its strokes). Disabled controls are left out, as the usual accessibility rules do.
//
// With QUORVANE_VIEW_SHOTS set to a directory the screenshots are written there as
// <view>-<window>.png; the figures per view are printed either way.

#include "BrowseEdit.h"
#include "ConfigHome.h"
#include "FAbout.h"
#include "FakeCommPortDriver.h"
#include "FMain.h"
#include "FakeRemoteFaces.h"
#include "Line.h"
#include "LineView.h"
#include "RemoteAccessDialog.h"
#include "ScanDialog.h"
#include "SerialDevices.h"
#include "SerialPortsDialog.h"
#include "TestFiles.h"
#include "ViewScheme.h"
#include "WindowFaces.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <qrencode.h>

Q_DECLARE_METATYPE(TView)

namespace
{

constexpr double LeastContrast = 4.5;
constexpr int NightGreenBlueLimit = 48;
constexpr double NightLuminanceLimit = 0.10;

// What one window showed.
struct TFigures {
    int texts = 0;
    double leastContrast = 21.0;
    QString leastText; // the widget of the least contrast
    int greenBlue = 0;
    double luminance = 0.0;
    QStringList unreadable; // texts below LeastContrast, with their ratio
};

const QPalette::ColorRole TextRoles[] = {
    QPalette::WindowText,      QPalette::Text,
    QPalette::ButtonText,      QPalette::BrightText,
    QPalette::HighlightedText, QPalette::PlaceholderText,
    QPalette::ToolTipText,     QPalette::Link,
    QPalette::LinkVisited,
};

QImage Shot(QWidget* window, const QRect& rect)
{
    return window->grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
}

bool IsViewport(const QWidget* widget)
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
    return area && area->viewport() == widget;
}

// The part of the window that the widget paints itself: its rectangle less that of each shown
// child, but with a scroll area's viewport, where the scroll area paints its text.
QRegion OwnRegion(const QWidget* widget, const QWidget* window)
{
    const QPoint origin = widget->mapTo(window, QPoint());
    QRegion own(QRect(origin, widget->size()));
    for (const QObject* object : widget->children()) {
        const auto* child = qobject_cast<const QWidget*>(object);
        if (child && child->isVisible() && !child->isWindow() && !IsViewport(child))
            own -= QRect(child->mapTo(window, QPoint()), child->size());
    }
    return own;
}

QString Describe(const QWidget* widget)
{
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->text();
    else if (const auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    else if (!widget->accessibleName().isEmpty())
        text = widget->accessibleName();
    return QStringLiteral("%1 \"%2\"")
        .arg(QLatin1String(widget->metaObject()->className()), text.left(30));
}

// The highest contrast between a text pixel and the ground under it; 0 when the widget shows no
// text.
double TextContrast(QWidget* window, QWidget* widget)
{
    const QRegion own = OwnRegion(widget, window);
    const QRect bounds = own.boundingRect();
    if (bounds.isEmpty())
        return 0.0;
    const QImage shown = Shot(window, bounds);
    const QPalette kept = widget->palette();
    QPalette textless = kept;
    for (const QPalette::ColorRole role : TextRoles) {
        for (const QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            textless.setColor(group, role, Qt::transparent);
    }
    widget->setPalette(textless);
    const QImage ground = Shot(window, bounds);
    widget->setPalette(kept);

    const qreal ratio = shown.devicePixelRatio();
    double highest = 0.0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb text = shown.pixel(x, y);
            const QRgb under = ground.pixel(x, y);
            if (text == under ||
                !own.contains(bounds.topLeft() + QPoint(qFloor(x / ratio), qFloor(y / ratio))))
                continue;
            highest = qMax(highest, ContrastRatio(QColor(text), QColor(under)));
        }
    }
    return highest;
}

TFigures Measure(QWidget* window, TView view, const QString& name)
{
    window->show();
    QCoreApplication::processEvents();
    TFigures figures;
    const QImage whole = Shot(window, window->rect());
    if (const QByteArray directory = qgetenv("QUORVANE_VIEW_SHOTS"); !directory.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(directory));
        whole.save(QDir(QString::fromLocal8Bit(directory))
                       .filePath(ViewName(view) + QLatin1Char('-') + name + ".png"));
    }
    for (int y = 0; y < whole.height(); ++y) {
        for (int x = 0; x < whole.width(); ++x) {
            const QColor pixel(whole.pixel(x, y));
            figures.greenBlue = qMax(figures.greenBlue, qMax(pixel.green(), pixel.blue()));
            figures.luminance = qMax(figures.luminance, RelativeLuminance(pixel));
        }
    }
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
        if (!widget->isVisible() || !widget->isEnabled() ||
            widget->isWindow() != (widget == window) || IsViewport(widget))
            continue;
        const double contrast = TextContrast(window, widget);
        if (contrast == 0.0)
            continue;
        ++figures.texts;
        if (contrast < figures.leastContrast) {
            figures.leastContrast = contrast;
            figures.leastText = Describe(widget);
        }
        if (contrast < LeastContrast)
            figures.unreadable.append(
                QStringLiteral("%1 %2").arg(Describe(widget)).arg(contrast, 0, 'f', 2));
    }
    return figures;
}

// The faces' library as the dialog shows it while both faces serve on all addresses, with
// clients: the page's address is one of this computer's, its QR code a real one.
class TServingFaces : public TFakeRemoteFaces
{
public:
    class TServer : public TFakeRemoteServer
    {
    public:
        QString PageAddress() const override { return QStringLiteral("http://192.168.10.20:8090/"); }
    };
    std::unique_ptr<TRemoteServer> MakeRemoteServer(TRemoteDesk&) override
    {
        auto server = std::make_unique<TServer>();
        const QDateTime since = QDateTime::currentDateTime().addSecs(-300);
        server->ClientList = {{"192.168.10.31", "page", since}, {"192.168.10.5", "script", since}};
        server->Wrong = 2;
        return server;
    }
    std::unique_ptr<TPjlinkServer> MakePjlinkServer(TRemoteDesk& desk) override
    {
        auto pjlink = TFakeRemoteFaces::MakePjlinkServer(desk);
        Pjlink->ClientList = {{"192.168.10.8", "pjlink 3", QDateTime::currentDateTime()}};
        return pjlink;
    }
    QList<bool> QrModules(const QString& text, int* width) override
    {
        QRcode* code = QRcode_encodeString(text.toUtf8().constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
        QList<bool> modules;
        *width = code ? code->width : 0;
        for (int i = 0; code && i < code->width * code->width; ++i)
            modules.append(code->data[i] & 1);
        QRcode_free(code);
        return modules;
    }
};

} // namespace

class TestReadability : public QObject
{
    Q_OBJECT
    TemporaryConfigHome configHome;
    QTemporaryDir files;

    // Checks the figures of one window against the view's rules and prints them.
    static void Judge(TView view, const QString& name, const TFigures& figures)
    {
        qInfo().noquote() << QStringLiteral("%1 %2: %3 texts, least contrast %4 (%5); "
                                            "highest green/blue %6, highest luminance %7")
                                 .arg(ViewName(view), -6)
                                 .arg(name, -14)
                                 .arg(figures.texts)
                                 .arg(figures.leastContrast, 0, 'f', 2)
                                 .arg(figures.leastText)
                                 .arg(figures.greenBlue)
                                 .arg(figures.luminance, 0, 'f', 3);
        QVERIFY2(figures.texts > 0, qPrintable(name));
        if (view == TView::Night) {
            QVERIFY2(figures.greenBlue <= NightGreenBlueLimit, qPrintable(name));
            QVERIFY2(figures.luminance <= NightLuminanceLimit, qPrintable(name));
        } else {
            QVERIFY2(figures.unreadable.isEmpty(),
                     qPrintable(name + ": " + figures.unreadable.join(", ")));
        }
    }

    // Measures the file dialog that `open` opens, as the operator sees it once it lists what its
    // folder holds (a folder at least), and the list of its "Look in" field, and cancels it.
    template <typename Open> static void JudgeFileDialog(TView view, const QString& name, Open open)
    {
        bool judged = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
            const bool listed = QTest::qWaitFor([list] {
                return list && list->model()->rowCount(list->rootIndex()) > 0;
            });
            auto* lookIn = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
            if (listed && lookIn) {
                Judge(view, name, Measure(dialog, view, name));
                lookIn->showPopup();
                const QString lookInName = name + "-lookin";
                Judge(view, lookInName, Measure(lookIn->view()->window(), view, lookInName));
                lookIn->hidePopup();
                judged = true;
            }
            dialog->reject();
        });
        open();
        QVERIFY2(judged, qPrintable(name));
    }

    // A window whose logs, fields and views hold text, as after some work on the line.
    static void FillWindow(TFormMain& form)
    {
        form.Line->StopSendTick();
        form.TimerStartup->stop();
        LineView::SetLines(form.MemoLog, {"< ACK", "> 02 2A 03 0B 03 03 03 03 3A",
                                          "ADD: 02 2A 03 0B 03 03 03 03 3A"});
        LineView::SetLines(form.MemoSendQueue, {"02 2A 03 4D 03 03 03 03 7C"});
        LineView::SetLines(form.MemoLogFast,
                           {"Block written to \"/srv/blocks/Projector1_Source3.txt\"", "",
                            "SSwitching Projectors to Version 3.1"});
        LineView::SetLines(form.MemoLogBlocks,
                           {"Projector 1", "Reading all Blocks to /srv/blocks"});
        form.ShowBlock(QByteArray(240, '\x5A'));
        for (QLineEdit* field : {form.EditDat1, form.EditDat2, form.EditDat3, form.EditDat4})
            field->setText(QStringLiteral("00"));
        form.EditBlockDir->SetPath(QStringLiteral("/srv/blocks"));
        form.EditPath31->SetPath(QStringLiteral("/srv/blocks/digistar31"));
        form.EditPath232->SetPath(QStringLiteral("/srv/blocks/digistar232"));
        form.ProgressBar1->setValue(70);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(configHome.IsValid() && files.isValid());
        WriteFile(files.filePath("Projector1_Source3.txt"), "00\r\n");
        QVERIFY(QDir(files.path()).mkdir(QStringLiteral("Dome")));
    }

    void everyWindow_data()
    {
        QTest::addColumn<TView>("view");
        QTest::newRow("normal") << TView::Normal;
        QTest::newRow("dark") << TView::Dark;
        QTest::newRow("night") << TView::Night;
    }
    void everyWindow()
    {
        QFETCH(TView, view);
        ApplyView(view);

        TFormMainOptions options;
        options.port = std::make_unique<FakeCommPortDriver>();
        options.listSerialDevices = [] {
            return QList<SerialDevice>{{"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_A10K1ABC",
                                        "USB-Serial", "FTDI", "A10K1ABC"}};
        };
        options.showSerialPorts = [view](TSerialPortsDialog& dialog) {
            Judge(view, "serialports", Measure(&dialog, view, "serialports"));
        };
        TFormMain form(std::move(options));
        FillWindow(form);
        const QStringList pages{"fastsetup", "config", "rcu", "blocks"};
        for (int page = 0; page < pages.size(); ++page) {
            form.PageControl1->setCurrentIndex(page);
            Judge(view, pages[page], Measure(&form, view, pages[page]));
        }
        for (const auto& [menu, name] :
             {std::pair{form.Tools1, "menu-tools"}, std::pair{form.Help1, "menu-help"},
              std::pair{form.View1, "menu-view"}}) {
            menu->popup(form.mapToGlobal(QPoint(0, 0)));
            Judge(view, name, Measure(menu, view, name));
            menu->hide();
        }

        form.SerialPorts1Click();

        form.ScanProjectors1->trigger();
        QVERIFY(form.ScanDialog);
        Judge(view, "scan", Measure(form.ScanDialog, view, "scan"));
        form.CancelScan();
        form.ScanDialog->hide();

        TAboutBox about;
        Judge(view, "about", Measure(&about, view, "about"));

        const QString question = QStringLiteral("Write the block into projector 1?");
        for (const auto& [icon, buttons, name] :
             {std::tuple<QMessageBox::Icon, QMessageBox::StandardButtons, const char*>{
                  QMessageBox::Question, QMessageBox::Yes | QMessageBox::Cancel, "question"},
              {QMessageBox::Critical, QMessageBox::Ok, "error"},
              {QMessageBox::Information, QMessageBox::Ok, "information"}}) {
            QMessageBox box(icon, QString(), question, buttons, &form);
            Judge(view, name, Measure(&box, view, name));
        }

        form.EditBlockDir->SetPath(files.path());
        JudgeFileDialog(view, "filedialog", [&] { form.ButtonLoadFromDiskClick(); });
        JudgeFileDialog(view, "folderdialog", [&] { form.EditBlockDir->BrowseButton()->click(); });

        ApplyView(TView::Normal);
    }

    // "Remote access", with both faces serving and clients connected, and while another
    // program holds the line.
    void remoteAccess_data()
    {
        QTest::addColumn<TView>("view");
        QTest::addColumn<QString>("holder");
        for (const TView view : {TView::Normal, TView::Dark, TView::Night}) {
            QTest::addRow("%s", qPrintable(ViewName(view))) << view << QString();
            QTest::addRow("%s, line held by another", qPrintable(ViewName(view)))
                << view << "quorvanectl serve (process 9849)";
        }
    }
    void remoteAccess()
    {
        QFETCH(TView, view);
        QFETCH(QString, holder);
        ApplyView(view);
        OpenRemoteSettings()->clear();
        OpenRemoteSettings()->setValue("PageAddress", "0.0.0.0");
        TServingFaces faces;
        TFakeRemoteDesk desk;
        TWindowFaces access([&faces](QString*) { return &faces; }, desk,
                             {files.filePath("remote-code"), files.filePath("pjlink-password")});
        access.SetLineHeld(true);
        access.SetServed(TWindowFaces::TFace::Page, true);
        access.SetServed(TWindowFaces::TFace::Pjlink, true);
        access.SetLineHeld(holder.isEmpty(), holder);
        TRemoteAccessDialog dialog(access);
        const QString name = holder.isEmpty() ? "remoteaccess" : "remoteaccess-heldbyanother";
        Judge(view, name, Measure(&dialog, view, name));
        ApplyView(TView::Normal);
    }
};

QTEST_MAIN(TestReadability)
#include "test_readability.moc"
