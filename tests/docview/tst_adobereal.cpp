// Real documents nobody here wrote, from Debian's documentation packages:
// they open through the kit view, show text and paint it. A document whose
// package is not installed is skipped with the package's name.
#include "docview/kit/qadobedocview.h"
#include "kittestsupport.h"

#include <QResource>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

// Each data row names a file and the package that installs it. A row is unpacked into m_dir if
// need be, opened through KitTest::open() and waited for; only a view that reports state 2 has its
// page text and its painted screen checked.
class TestAdobeReal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void opensAndShowsText_data();
    void opensAndShowsText();
    void searchRealBook();

private:
    QTemporaryDir m_dir;
};

void TestAdobeReal::initTestCase()
{
    QResource::registerResource(QStringLiteral(VELA_BIN_DIR "/langs/velaapp.rcc"));
    // QTemporaryDir reports a failed creation only through isValid(), and the unpacked PDF files
    // are written below this directory.
    QVERIFY(m_dir.isValid());
    QVERIFY(QDocView::init());
}

void TestAdobeReal::opensAndShowsText_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("package");
    QTest::newRow("live manual (epub)") << "/usr/share/doc/live-manual/epub/live-manual.en.epub" << "live-manual-epub";
    QTest::newRow("packaging guide (epub)") << "/usr/share/doc/ubuntu-packaging-guide-epub/ubuntu-packaging-guide.epub"
                                            << "ubuntu-packaging-guide-epub";
    QTest::newRow("crc document (pdf)") << "/usr/share/doc/zlib1g-dev/crc-doc.1.0.pdf.gz" << "zlib1g-dev";
    QTest::newRow("little cms api (pdf)") << "/usr/share/doc/liblcms2-dev/LittleCMS2.14 API.pdf.gz" << "liblcms2-dev";
    QTest::newRow("fontconfig guide (pdf)") << "/usr/share/doc/fontconfig/fontconfig-user.pdf.gz" << "fontconfig";
    QTest::newRow("shared-mime-info (pdf)") << "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf"
                                              << "shared-mime-info";
}

void TestAdobeReal::opensAndShowsText()
{
    QFETCH(QString, path);
    QFETCH(QString, package);
    // QSKIP leaves only the current data row, so the documents that are installed are still
    // tested.
    if (!QFile::exists(path))
        QSKIP(qPrintable(QStringLiteral("%1 is not installed (package %2)").arg(path, package)));
    QString file = path;
    if (path.endsWith(QLatin1String(".gz"))) {
        // Documentation packages compress their PDF files.
        gzFile in = gzopen(QFile::encodeName(path).constData(), "rb");
        QVERIFY(in);
        QByteArray data;
        char buffer[65536];
        int n;
        // gzread() returns the number of unpacked bytes, 0 at the end of the data and -1 on an
        // error; both of the latter end the loop.
        while ((n = gzread(in, buffer, sizeof(buffer))) > 0)
            data.append(buffer, n);
        gzclose(in);
        // completeBaseName() drops only the last suffix: crc-doc.1.0.pdf.gz becomes
        // crc-doc.1.0.pdf, so the unpacked file still ends in .pdf.
        file = m_dir.filePath(QFileInfo(path).completeBaseName());
        // The file is closed when this block ends, which flushes the data before the view opens it
        // by name.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(data);
    }
    KitTest::Opened o = KitTest::open(file);
    QVERIFY(o.view);
    // The macro runs the event loop between its checks, so loading can go on while the test waits,
    // for at most a minute.
    QTRY_VERIFY_WITH_TIMEOUT(KitTest::finished(o), 60000);
    // The kit's messages are printed before the state is compared, since a failing QCOMPARE
    // returns from the test at once.
    if (o.lastState() != 2) {
        dpdoc::ErrorList *list = static_cast<QAdobeDocView *>(o.view.get())->document()->getErrorList();
        for (int i = 0; i < list->count(); ++i)
            qWarning("%s", list->item(i).constData());
        list->release();
    }
    QCOMPARE(o.lastState(), 2);
    QVERIFY(o.view->pageCount() > 0);
    // Some page near the start holds words.
    QString text;
    // A title page may hold few words, so text is gathered from up to five pages until 20
    // characters are there, runs of blanks counted as one.
    for (int page = 0; page < qMin(5, o.view->pageCount()) && text.simplified().size() < 20; ++page)
        text += o.view->pageText(page, page);
    QVERIFY2(text.simplified().size() >= 20, qPrintable(text));
    // And the first screen is painted with ink on it.
    const QImage image = o.view->grab().toImage();
    // Every second pixel in both directions is looked at, a quarter of the picture; more than 20
    // dark ones there rule out a blank screen.
    int dark = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qGray(image.pixel(x, y)) < 128)
                ++dark;
    QVERIFY(dark > 20);
}

void TestAdobeReal::searchRealBook()
{
    const QString path = QStringLiteral("/usr/share/doc/live-manual/epub/live-manual.en.epub");
    if (!QFile::exists(path))
        QSKIP("live-manual.en.epub is not installed (package live-manual-epub)");
    KitTest::Opened o = KitTest::open(path);
    QTRY_VERIFY_WITH_TIMEOUT(KitTest::finished(o), 60000);
    QCOMPARE(o.lastState(), 2);
    std::unique_ptr<QDocView::SearchResult> result(o.view->search(QStringLiteral("lb config"), QStringLiteral("<b>%1</b>"), true));
    int hits = 0;
    // Five hits are enough, and the count after the loop demands that many, so a search that ends
    // early fails.
    while (hits < 5 && result->hasNext()) {
        std::unique_ptr<DocLocation> hit(result->next());
        QVERIFY(hit->text.contains(QStringLiteral("<b>lb config</b>")));
        // The hit's screen holds the words.
        o.view->gotoBookmark(hit->bookmark);
        // simplified() turns line breaks into single blanks, so the phrase is found even where the
        // screen breaks it between its two words.
        QVERIFY(o.view->pageText(-1, -1).simplified().contains(QStringLiteral("lb config"), Qt::CaseInsensitive));
        ++hits;
    }
    QCOMPARE(hits, 5);
}

QTEST_MAIN(TestAdobeReal)
#include "tst_adobereal.moc"
