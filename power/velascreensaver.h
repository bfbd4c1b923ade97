#ifndef VELASCREENSAVER_H
#define VELASCREENSAVER_H

#include <QWidget>

// The full-screen picture of the power saver: white, the screen-saver
// cover, the sleep picture, the recharge picture or the power-off picture.
// Three of them may come from the custom-picture area of the internal
// storage (loadCustPack); otherwise the built-in pictures are painted.
class VelaScreenSaver : public QWidget
{
    Q_OBJECT

public:
    enum Kind { White = 0, Cover = 1, Sleep = 2, Recharge = 3, PowerOff = 4 };
    // A 600 x 800 Windows bitmap at 4 bits per pixel: 118 bytes of headers
    // and palette, 240,000 bytes of pixels.
    enum { PictureBufferSize = 240118 };

    explicit VelaScreenSaver(QWidget *parent = nullptr);

    void setKind(int kind);
    int pictureKind() const { return kind; }
    // 0, 1 (90 degrees) or 3 (270 degrees).
    void setRotation(int rotation);
    int pictureRotation() const { return rotation; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Draws the custom picture entry, or the built-in picture when the
    // entry is missing, damaged or not a picture.
    void drawPicture(QPainter &painter, const char *entry, const QString &builtIn);

    int kind = 0;
    int rotation = 0;
};

// Reads the entry called name from the custom-picture area "CUSTPACK" near
// the end of the internal storage into buffer (size bytes; the rest of the
// buffer is cleared). Returns 0 when the data were copied; -1 when the area
// header is missing or of another version, or the entry is damaged (end
// marker, checksum, or a length that does not fit the entry or the
// buffer); -2 when the header sector cannot be read; -3 when there is no
// entry of that name.
int loadCustPack(const char *name, char *buffer, int size = VelaScreenSaver::PictureBufferSize);

#endif
