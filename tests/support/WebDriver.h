#pragma once

// A real browser for the tests: Debian's chromedriver on a loopback port of its own, running
// headless chromium with a temporary profile, driven over the W3C WebDriver protocol (JSON over
// HTTP). Every call waits for its answer with a bound, turning the test's event loop meanwhile, so
// that a server in the test's own thread goes on serving the browser.

#include <QEventLoop>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

class TWebDriver
{
public:
    // The name of an element reference in the protocol's answers.
    static inline const QString ElementKey = QStringLiteral("element-6066-11e4-a52e-4f735466cecf");
    static constexpr int AnswerMs = 30000;

    TWebDriver() = default;
    TWebDriver(const TWebDriver&) = delete;
    TWebDriver& operator=(const TWebDriver&) = delete;
    ~TWebDriver()
    {
        EndSession();
        if (Driver.state() != QProcess::NotRunning) {
            Driver.terminate();
            if (!Driver.waitForFinished(5000))
                Driver.kill();
            Driver.waitForFinished(5000);
        }
    }

    // The last refusal or failure, in words.
    QString Error;

    // Starts chromedriver and a browser showing a screen of size (CSS pixels, one device pixel
    // each), a touch screen when touch; false, with Error, when either cannot start.
    bool Start(const QSize& screen, bool touch)
    {
        if (!Profile.isValid())
            return Fail(QStringLiteral("no temporary profile"));
        if (Driver.state() == QProcess::NotRunning && !StartDriver())
            return false;
        EndSession();
        const QJsonObject metrics{{"width", screen.width()},
                                  {"height", screen.height()},
                                  {"pixelRatio", 1.0},
                                  {"touch", touch},
                                  {"mobile", touch}};
        const QJsonArray arguments{
            "--headless=new", "--no-sandbox", "--disable-gpu",
            QStringLiteral("--user-data-dir=%1").arg(Profile.path()),
            QStringLiteral("--window-size=%1,%2").arg(screen.width()).arg(screen.height()),
            // Nothing but the page under test: no updates, reports, translations or lookups.
            "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--disable-default-apps",
            "--disable-extensions", "--disable-domain-reliability", "--no-pings",
            "--disable-client-side-phishing-detection", "--disable-features=Translate,MediaRouter",
            "--hide-scrollbars", "--font-render-hinting=none"};
        const QJsonObject chrome{{"binary", "/usr/bin/chromium"},
                                 {"args", arguments},
                                 {"mobileEmulation", QJsonObject{{"deviceMetrics", metrics}}}};
        const QJsonObject capabilities{
            {"alwaysMatch", QJsonObject{{"browserName", "chrome"}, {"goog:chromeOptions", chrome}}}};
        const QJsonValue session = Call("POST", "/session", {{"capabilities", capabilities}});
        Session = session.toObject().value("sessionId").toString();
        return !Session.isEmpty();
    }

    void EndSession()
    {
        if (!Session.isEmpty())
            Call("DELETE", SessionPath());
        Session.clear();
    }

    bool Go(const QString& url) { return !Call("POST", SessionPath("/url"), {{"url", url}}).isUndefined(); }

    // The element that a CSS selector finds first; empty when none.
    QString Find(const QString& selector)
    {
        const QJsonValue found = Call("POST", SessionPath("/element"),
                                      {{"using", "css selector"}, {"value", selector}});
        return found.toObject().value(ElementKey).toString();
    }

    bool Click(const QString& element)
    {
        BringIntoView(element);
        return !Call("POST", SessionPath("/element/%1/click").arg(element), QJsonObject())
                    .isUndefined();
    }

    bool Type(const QString& element, const QString& text)
    {
        return !Call("POST", SessionPath("/element/%1/value").arg(element), {{"text", text}})
                    .isUndefined();
    }

    // Runs a script's body in the page ("return document.title"); its value, undefined on error.
    QJsonValue Script(const QString& body, const QJsonArray& arguments = {})
    {
        return Call("POST", SessionPath("/execute/sync"), {{"script", body}, {"args", arguments}});
    }

    // Touches the element's middle with a finger (a mouse's left button on a screen without
    // touch), holds it for ms and lifts it; with slideOffMs, slides the finger off the element to
    // the screen's top left corner after that long and lifts it there.
    bool Hold(const QString& element, int ms, bool touch, int slideOffMs = -1)
    {
        BringIntoView(element);
        QJsonArray steps{
            QJsonObject{{"type", "pointerMove"},
                        {"duration", 0},
                        {"origin", QJsonObject{{ElementKey, element}}},
                        {"x", 0},
                        {"y", 0}},
            QJsonObject{{"type", "pointerDown"}, {"button", 0}}};
        if (slideOffMs >= 0) {
            steps.append(QJsonObject{{"type", "pause"}, {"duration", slideOffMs}});
            steps.append(QJsonObject{{"type", "pointerMove"},
                                     {"duration", 0},
                                     {"origin", "viewport"},
                                     {"x", 1},
                                     {"y", 1}});
            ms -= slideOffMs;
        }
        steps.append(QJsonObject{{"type", "pause"}, {"duration", ms}});
        steps.append(QJsonObject{{"type", "pointerUp"}, {"button", 0}});
        const QJsonObject finger{
            {"type", "pointer"},
            {"id", "finger"},
            {"parameters", QJsonObject{{"pointerType", touch ? "touch" : "mouse"}}},
            {"actions", steps}};
        const bool done =
            !Call("POST", SessionPath("/actions"), {{"actions", QJsonArray{finger}}}).isUndefined();
        Call("DELETE", SessionPath("/actions"));
        return done;
    }

    // The whole page as the screen shows it, also what lies below the screen's bottom.
    QImage Screenshot()
    {
        const QJsonObject parameters{{"format", "png"}, {"captureBeyondViewport", true},
                                     {"fromSurface", true}};
        const QJsonValue shot = Call("POST", SessionPath("/goog/cdp/execute"),
                                     {{"cmd", "Page.captureScreenshot"}, {"params", parameters}});
        const QByteArray png =
            QByteArray::fromBase64(shot.toObject().value("data").toString().toLatin1());
        return QImage::fromData(png, "PNG");
    }

private:
    // A person scrolls what they touch to the screen's middle, clear of bars at its edges.
    void BringIntoView(const QString& element)
    {
        Script(QStringLiteral("arguments[0].scrollIntoView({block: 'center', inline: 'center'});"),
               {QJsonObject{{ElementKey, element}}});
    }

    QProcess Driver;
    QTemporaryDir Profile;
    QNetworkAccessManager Network;
    QString Base;
    QString Session;

    bool Fail(const QString& why)
    {
        Error = why;
        return false;
    }

    QString SessionPath(const QString& rest = {}) const
    {
        return QStringLiteral("/session/") + Session + rest;
    }

    // chromedriver on a port that the system chooses, taken from what it writes when ready.
    bool StartDriver()
    {
        Driver.setProgram(QStringLiteral("/usr/bin/chromedriver"));
        Driver.setArguments({QStringLiteral("--port=0")});
        Driver.setProcessChannelMode(QProcess::MergedChannels);
        Driver.start();
        if (!Driver.waitForStarted(AnswerMs))
            return Fail(QStringLiteral("chromedriver does not start: ") + Driver.errorString());
        static const QRegularExpression ready(QStringLiteral("started successfully on port (\\d+)"));
        QByteArray said;
        QSignalSpy output(&Driver, &QProcess::readyReadStandardOutput);
        while (true) {
            said += Driver.readAll();
            const QRegularExpressionMatch match = ready.match(QString::fromUtf8(said));
            if (match.hasMatch()) {
                Base = QStringLiteral("http://127.0.0.1:") + match.captured(1);
                return true;
            }
            if (Driver.state() == QProcess::NotRunning || !output.wait(AnswerMs))
                return Fail(QStringLiteral("chromedriver did not get ready: ") +
                            QString::fromUtf8(said));
        }
    }

    // One command: the "value" of its answer; undefined, with Error, when it failed.
    QJsonValue Call(const QByteArray& method, const QString& path, const QJsonObject& body)
    {
        return Call(method, path, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    QJsonValue Call(const QByteArray& method, const QString& path, const QByteArray& bytes = {})
    {
        QNetworkRequest request(QUrl(Base + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/json; charset=utf-8"));
        request.setTransferTimeout(AnswerMs);
        std::unique_ptr<QNetworkReply> reply(
            Network.sendCustomRequest(request, method, bytes));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(AnswerMs + 5000)) {
            Error = QStringLiteral("%1 %2: no answer").arg(QLatin1String(method), path);
            return QJsonValue(QJsonValue::Undefined);
        }
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        const QJsonValue value = answer.value("value");
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200) {
            Error = QStringLiteral("%1 %2: %3 %4")
                        .arg(QLatin1String(method), path, QString::number(status),
                             value.toObject().value("message").toString().left(400));
            return QJsonValue(QJsonValue::Undefined);
        }
        // A command without a value of its own answers null: done.
        return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
    }
};
