#pragma once

// A captioned group frame drawn the classic way: the caption stands on the frame's top line, so
// that controls placed a caption's height below the top of the group clear the frame.

#include <QGroupBox>

class TGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit TGroupBox(const QString& caption, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
