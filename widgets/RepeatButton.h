#pragma once

// A push button drawn with its own face colour, as the applied view shows it (in the Fusion style
// where the application has the system's style), and an optional picture. With RepeatedClick set it
// also clicks while held down: a left press starts the repeat timer at RepeatDelay (500 ms); each
// time it fires with the pointer over the button it clicks and goes on at RepeatInterval (100 ms);
// when it fires with the pointer elsewhere nothing happens and the interval stays. The release
// stops the timer and gives the ordinary click when it happens over the button. A double click
// counts as a second press.

#include <QColor>
#include <QPushButton>

class QTimer;

class TRepeatButton : public QPushButton
{
    Q_OBJECT
public:
    static constexpr int DefaultRepeatDelay = 500;
    static constexpr int DefaultRepeatInterval = 100;

    explicit TRepeatButton(QWidget* parent = nullptr);
    explicit TRepeatButton(const QString& caption, QWidget* parent = nullptr);

    void SetFaceColor(const QColor& colour);
    void SetPicture(const QIcon& picture);

    void SetRepeatedClick(bool on);
    bool RepeatedClick() const { return RepeatOn; }
    void SetRepeatDelay(int ms) { RepeatDelay = ms; }
    void SetRepeatInterval(int ms) { RepeatInterval = ms; }

    // The repeat timer; a test may look at it and drive it through RepeatTick.
    const QTimer* RepeatTimer() const { return Timer; }
    // What the timer does when it fires.
    void RepeatTick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ShowFace();

    QColor Face; // invalid: the palette's button colour
    QTimer* Timer = nullptr;
    bool RepeatOn = false;
    int RepeatDelay = DefaultRepeatDelay;
    int RepeatInterval = DefaultRepeatInterval;
};
