#pragma once

// The remote page in a real browser (WebDriver.h) as a person uses it: opening it, entering the
// access code, touching and holding its buttons, and reading what it shows.

#include "WebDriver.h"

#include <QTest>

class TRemotePageBrowser
{
public:
    static constexpr int PageMs = 10000;

    TWebDriver Browser;

    QJsonValue Run(const QString& body, const QJsonArray& arguments = {})
    {
        return Browser.Script(body, arguments);
    }
    // The text of the element that selector finds; null when none.
    QJsonValue Text(const QString& selector)
    {
        return Run("const e = document.querySelector(arguments[0]); return e && e.textContent;",
                   {selector});
    }
    bool Shown(const QString& selector)
    {
        return Run("const e = document.querySelector(arguments[0]);"
                   "return !!e && e.getClientRects().length > 0;",
                   {selector})
            .toBool();
    }
    bool Touch(const QString& selector)
    {
        const QString element = Browser.Find(selector);
        return !element.isEmpty() && Browser.Click(element);
    }
    bool Hold(const QString& selector, int ms, int slideOffMs = -1)
    {
        const QString element = Browser.Find(selector);
        return !element.isEmpty() && Browser.Hold(element, ms, true, slideOffMs);
    }
    // The latest press's line at the foot of the page.
    QString Latest() { return Text("#latest").toString(); }
    // Waits until the latest press has its results and is under way no more.
    bool Settled()
    {
        return QTest::qWaitFor([this] {
            return Run("return !!document.querySelector('.press') &&"
                       "       !document.querySelector('.press.pending');")
                .toBool();
        }, PageMs);
    }
    bool Connected()
    {
        return QTest::qWaitFor([this] { return Text("#connection").toString() == "Connected"; },
                               PageMs);
    }

    // Opens the page at address, up to its code entry or its remote.
    bool OpenPage(const QString& address)
    {
        return Browser.Go(address) &&
               QTest::qWaitFor([this] { return Shown("#code") || Shown("#remote"); }, PageMs);
    }

    // Enters code, again when the server asks to wait after a wrong one.
    bool EnterCode(const QString& code)
    {
        const QString field = Browser.Find("#code");
        if (field.isEmpty() || !Browser.Type(field, code))
            return false;
        for (int tries = 0; tries < 3; ++tries) {
            if (!QTest::qWaitFor([this] { return Run("return !byId('code-open').disabled;").toBool(); },
                                 PageMs) ||
                !Touch("#code-open"))
                return false;
            const bool answered = QTest::qWaitFor([this] {
                return Shown("#remote") || !Text("#code-said").toString().startsWith("Opening");
            }, PageMs);
            if (!answered || !Text("#code-said").toString().startsWith("Too many wrong codes"))
                return answered;
        }
        return false;
    }

    // The page at address with code entered and its socket open, projector chosen.
    bool OpenRemote(const QString& address, const QString& code, const QString& projector)
    {
        if (!OpenPage(address))
            return false;
        if (Shown("#code") && !EnterCode(code))
            return false;
        return Connected() &&
               Touch(QStringLiteral("#projector-choice [data-projector=\"%1\"]").arg(projector));
    }
};
