#pragma once

// A QR code drawn from its modules so that a phone's camera reads it off the screen: each module a
// square of whole pixels, no smoothing, a quiet zone of four modules around it, dark modules on a
// light ground. The light ground is white, except in the night view, where it is the night's text
// colour (a dim red that the camera still tells from black, within the night's limits).

#include <QList>
#include <QWidget>

class TQrCodeView : public QWidget
{
    Q_OBJECT
public:
    // The light modules around the code that the standard asks for.
    static constexpr int QuietZone = 4;
    // The pixels of a module at the size the view asks for.
    static constexpr int PreferredModulePixels = 4;

    explicit TQrCodeView(QWidget* parent = nullptr);

    // The code as its modules, row by row, true for dark, width by width; none shows nothing.
    void SetModules(const QList<bool>& modules, int width);
    int ModuleCount() const { return Width; }
    // The pixels of one module, and where the code with its quiet zone lies, at the view's size.
    int ModulePixels() const;
    QRect CodeRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<bool> Modules;
    int Width = 0;
};
