// Thumbnails of one page of four 4000 x 3000 JPEG pictures, made by the
// image library, against a bare decode and scale of the same files; and a
// step of the viewer to an already decoded next picture.
#include "image/imagemodel.h"
#include "image/imageshow.h"
#include "testroot.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    TestRoot root;
    QDir().mkpath(root.host("/home/image"));
    QDir().mkpath(root.host("/mnt/mmc"));
    QStringList files;
    for (int i = 0; i < 4; ++i) {
        QImage img(4000, 3000, QImage::Format_RGB32);
        QPainter p(&img);
        p.fillRect(img.rect(), QColor(40 * i, 120, 200));
        for (int k = 0; k < 60; ++k)
            p.fillRect(QRect(k * 60, k * 45, 400, 300), QColor((k * 37) % 255, (k * 91) % 255, (k * 13) % 255));
        p.end();
        const QString f = root.host(QStringLiteral("/home/image/p%1.jpg").arg(i));
        img.save(f, "JPEG", 90);
        files << f;
    }

    QElapsedTimer t;
    t.start();
    for (const QString &f : files) {
        QImageReader r(f);
        const QImage img = r.read();
        const QImage s = img.scaled(130, 100, Qt::KeepAspectRatio, Qt::FastTransformation);
        Q_UNUSED(s);
    }
    const qint64 bare = t.elapsed();

    ImageModel::loadImages();
    ImageModel *m = ImageModel::getInstance();
    t.restart();
    m->thumbnailCreation(0, true);
    const qint64 library = t.elapsed();

    std::printf("four 4000x3000 JPEG thumbnails: library %lld ms, bare decode+scale %lld ms (ratio %.2f)\n",
                static_cast<long long>(library), static_cast<long long>(bare),
                bare > 0 ? double(library) / double(bare) : 0.0);

    // The viewer: wait for the neighbour to be decoded, then step.
    QWidget main;
    main.resize(600, 800);
    QImageShow show(m->getPath(0), 0, false, nullptr, m);
    show.resize(600, 800);
    t.restart();
    while (!show.nextCached() && t.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    t.restart();
    QApplication::sendEvent(&show, &down);
    const qint64 step = t.elapsed();
    std::printf("viewer step to a cached next picture: %lld ms (row %d)\n", static_cast<long long>(step),
                show.currentIndex());
    return 0;
}
