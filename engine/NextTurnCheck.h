#pragma once

// A check that waits for the next turn of the event loop: asked for any number of times while
// the line is inside one of its steps (a frame taken from the queue but not yet on the line, an
// answer half told), it runs once, after the step has finished.

#include <functional>
#include <QObject>

class TNextTurnCheck
{
public:
    // The check runs in the thread of context, and never after context is gone.
    TNextTurnCheck(QObject* context, std::function<void()> check)
        : Context(context), Check(std::move(check))
    {
    }

    void Ask()
    {
        if (Due)
            return;
        Due = true;
        QMetaObject::invokeMethod(
            Context,
            [this] {
                Due = false;
                Check();
            },
            Qt::QueuedConnection);
    }

private:
    QObject* Context;
    std::function<void()> Check;
    bool Due = false;
};
