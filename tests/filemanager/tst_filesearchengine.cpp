// The file search engine: names and wildcards, hidden entries, links,
// result order and indexes, the same set of paths as find(1), the content
// test through the document views, and the arithmetic evaluator.
#include "docfixtures.h"
#include "fmfixture.h"
#include "kitfixtures.h"

#include "device/vela.h"
#include "docview/qdocview.h"
#include "filemanager/velasearchfilelistmodel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

// Searches a scratch storage tree with the shared search model and compares the paths found with
// expected lists or with the output of find. Most tests go through paths(), which runs one search,
// requires exactly one loadFinished before search returns, and shortens the results with rel().
// init empties the storage and the books folder and resets the wait limit, but the model lives on,
// so its last results stay until the next search. Content searches also load documents through
// views, which a replaceable factory can supply; the evaluator is static and needs no files.
class TestFileSearchEngine : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase()
    {
        delete m_storage;
        m_storage = nullptr;
    }
    void initTestCase();
    void init();
    void names_data();
    void names();
    void everyFileInOrder();
    void hiddenAndLinks();
    void indexCountsFolders();
    void areaNoneAndRepeat();
    void sameAsFind_data();
    void sameAsFind();
    void content_data();
    void content();
    void contentWaitLimit();
    void contentPasswordNoPrompt();
    void evaluate_data();
    void evaluate();

private:
    // The area selects the roots: 1 is the internal storage and the books folder, 2 the card, 3
    // all of them and 0 none. With an empty text only names decide.
    QStringList paths(const QString &name, int area = 3, const QString &text = QString());
    QString rel(const QString &path) const;

    StorageRoot *m_storage = nullptr;
    // A shared instance that is not owned here, so cleanupTestCase leaves it alone.
    VelaSearchFileListModel *m_model = nullptr;
};

void TestFileSearchEngine::initTestCase()
{
    m_storage = new StorageRoot;
    m_model = VelaSearchFileListModel::getInstance();
    QVERIFY(m_model);
    QDocView::init();
}

void TestFileSearchEngine::init()
{
    m_storage->clear();
    // The books folder is not below mmc(), so it is emptied separately. removeRecursively also
    // deletes the folder itself, hence the mkpath.
    QDir(m_storage->root.host("/home/books")).removeRecursively();
    QDir().mkpath(m_storage->root.host("/home/books"));
    // The limit is static: without this the 50 set by contentWaitLimit would hold for the tests
    // after it.
    VelaSearchFileListModel::setContentWaitLimit(20000);
}

// Makes results independent of where the scratch tree lies: mmc() + "/mmc0p2/a.pdf" becomes
// mmc0p2/a.pdf, and a file of the books folder becomes books/book.html.
QString TestFileSearchEngine::rel(const QString &path) const
{
    QString p = path;
    p.replace(m_storage->mmc() + "/", QString());
    p.replace(m_storage->root.host("/home/books"), QStringLiteral("books"));
    return p;
}

QStringList TestFileSearchEngine::paths(const QString &name, int area, const QString &text)
{
    // Has to listen before the search starts, because the signal is emitted before search returns.
    QSignalSpy done(m_model, &VelaSearchFileListModel::loadFinished);
    m_model->search(name, text, area);
    // QVERIFY cannot be used in a function that returns a value, so a wrong count is handed back
    // as a list that matches no expectation and appears in the caller's failure text.
    if (done.size() != 1)
        return {"loadFinished emitted " + QString::number(done.size()) + " times"};
    QStringList out;
    for (const VelaSearchFileInfo &info : m_model->results())
        out << rel(info.filePath);
    return out;
}

void TestFileSearchEngine::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("found");

    // A name without wildcards matches anywhere and in any case. The files abc and abc.rtf match
    // too but are not listed, as their suffixes are not among those searched for.
    QTest::newRow("substring in any case") << "abc" << QStringList{"mmc0p2/abc.pdf", "mmc0p2/abc.txt", "mmc0p2/xABCy.pdf"};
    QTest::newRow("question mark") << "a?c.txt" << QStringList{"mmc0p2/abc.txt"};
    // With a wildcard the pattern must cover the whole name. Only abc fits a*c, and that file has
    // no suffix, so the list is empty.
    QTest::newRow("star matches the whole name") << "a*c" << QStringList{};
    QTest::newRow("star with suffix") << "a*c.pdf" << QStringList{"mmc0p2/abc.pdf"};
    QTest::newRow("brackets") << "[ax]*.pdf" << QStringList{"mmc0p2/abc.pdf", "mmc0p2/xABCy.pdf"};
    QTest::newRow("folder named like a file") << "notes" << QStringList{"mmc0p2/notes.txt"};
}

void TestFileSearchEngine::names()
{
    QFETCH(QString, name);
    QFETCH(QStringList, found);
    for (const char *f : {"mmc0p2/abc.pdf", "mmc0p2/abc", "mmc0p2/abc.txt", "mmc0p2/xABCy.pdf", "mmc0p2/abc.rtf"})
        QVERIFY(m_storage->put(f));
    // A folder is listed like a file when its own name ends in a suffix that is searched for.
    QVERIFY(m_storage->putDir("mmc0p2/notes.txt"));
    QCOMPARE(paths(name), found);
}

void TestFileSearchEngine::everyFileInOrder()
{
    for (const char *f : {"mmc0p2/b.txt", "mmc0p2/A.mp3", "mmc0p2/zz/deep.png", "mmc0p2/aa/one.epub",
                          "mmc0p2/aa/sub/two.htm", "mmc0p2/c.doc", "mmc1p1/card.jpg", "mmc1p1/x/y.bmp"})
        QVERIFY(m_storage->put(f));
    QVERIFY(m_storage->root.writeFile("/home/books/book.html", "<p>x</p>"));
    // Within a folder the files come first, sorted without regard to case, then each sub-folder
    // with all that is below it. The roots follow as internal storage, books, card. c.doc is
    // missing because doc is not a searched suffix.
    QCOMPARE(paths(QString(), 3),
             (QStringList{"mmc0p2/A.mp3", "mmc0p2/b.txt", "mmc0p2/aa/one.epub", "mmc0p2/aa/sub/two.htm",
                          "mmc0p2/zz/deep.png", "books/book.html", "mmc1p1/card.jpg", "mmc1p1/x/y.bmp"}));
    // Five files of the internal storage and the one book.
    QCOMPARE(paths(QString(), 1).size(), 6);
    QCOMPARE(paths(QString(), 2), (QStringList{"mmc1p1/card.jpg", "mmc1p1/x/y.bmp"}));
    const VelaSearchFileInfo first = m_model->results().first();
    QCOMPARE(first.fileName, QStringLiteral("card.jpg"));
    // put was called without data, and the file it makes then holds one byte.
    QCOMPARE(first.size, qint64(1));
}

void TestFileSearchEngine::hiddenAndLinks()
{
    for (const char *f : {"mmc0p2/.hidden.pdf", "mmc0p2/.secret/in.pdf", "mmc0p2/.bookidxs/idx.pdf",
                          "mmc0p2/real/book.pdf", "outside/out.pdf", "mmc0p2/shown.pdf"})
        QVERIFY(m_storage->put(f));
    const QString nand = m_storage->internal();
    // No link adds a result: filelink.pdf is left out, and the book behind zlink appears once
    // under its real path.
    QVERIFY(QFile::link(nand + "/shown.pdf", nand + "/filelink.pdf"));
    QVERIFY(QFile::link(nand + "/real", nand + "/zlink"));            // inside: searched once
    QVERIFY(QFile::link("/", nand + "/rootlink"));
    QVERIFY(QFile::link(m_storage->mmc() + "/outside", nand + "/outlink"));
    // Points back to the folder the search starts from; following it each time would never end.
    QVERIFY(QFile::link(nand, nand + "/real/cycle"));
    QCOMPARE(paths(QString(), 1), (QStringList{"mmc0p2/shown.pdf", "mmc0p2/real/book.pdf"}));
}

void TestFileSearchEngine::indexCountsFolders()
{
    QVERIFY(m_storage->putDir("mmc0p2/book one"));
    QVERIFY(m_storage->putDir("mmc0p2/book two.pdf"));
    QVERIFY(m_storage->put("mmc0p2/book.pdf"));
    QCOMPARE(paths("book"), (QStringList{"mmc0p2/book two.pdf", "mmc0p2/book.pdf"}));
    // The folder book one fits the name as well but gets no row. With it counted as 0, the two
    // listed records carry 1 and 2 although their rows are 0 and 1.
    QCOMPARE(m_model->results().at(0).index, 1);
    QCOMPARE(m_model->results().at(1).index, 2);
}

void TestFileSearchEngine::areaNoneAndRepeat()
{
    QVERIFY(m_storage->put("mmc0p2/a.pdf"));
    QVERIFY(m_storage->put("mmc0p2/b.txt"));
    // Even with nowhere to search, loadFinished must come once, or paths would return its error
    // text in place of an empty list.
    QCOMPARE(paths(QString(), 0), QStringList());
    QCOMPARE(paths("a"), QStringList{"mmc0p2/a.pdf"});
    // A new search replaces the earlier results and does not add to them.
    QCOMPARE(paths("b"), QStringList{"mmc0p2/b.txt"});
    // The records travel in a QVariant; setData replaces one.
    const QModelIndex first = m_model->index(0, 0);
    QCOMPARE(first.data().value<VelaSearchFileInfo>().fileName, QStringLiteral("b.txt"));
    QCOMPARE(first.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    // Records are read through the display role but written only through the edit role.
    QVERIFY(!m_model->setData(first, QVariant(), Qt::DisplayRole));
    QVERIFY(m_model->setData(first, QVariant(), Qt::EditRole));
    // An empty QVariant converts to a default record, so the row stays, with no path in it.
    QCOMPARE(first.data().value<VelaSearchFileInfo>().filePath, QString());
}

void TestFileSearchEngine::sameAsFind_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("every file") << "";
    QTest::newRow("substring") << "st";
    // Needs an o, one character and a y: Story.txt and story.PDF fit, Toy.mp3 does not, as its y
    // follows the o directly.
    QTest::newRow("wildcard") << "*o?y*";
    QTest::newRow("suffix pattern") << "*.TXT";
}

void TestFileSearchEngine::sameAsFind()
{
    QFETCH(QString, name);
    const QStringList files = {"mmc0p2/Story.txt", "mmc0p2/story.PDF", "mmc0p2/a/b/c/Toy.mp3",
                               "mmc0p2/a/stone.epub", "mmc0p2/a/.hid/x.txt", "mmc0p2/.y.txt",
                               "mmc0p2/a/notes.doc", "mmc0p2/a/b/list.txt", "mmc0p2/pic.JPG",
                               "mmc1p1/cards/Post.htm", "mmc1p1/cards/ost.html"};
    for (const QString &f : files)
        QVERIFY(m_storage->put(f));
    // Carries a searched suffix, and find is not told to leave folders out, so both sides have to
    // list it.
    QVERIFY(m_storage->putDir("mmc0p2/folder.txt"));
    QVERIFY(QFile::link(m_storage->mmc() + "/mmc0p2/Story.txt", m_storage->internal() + "/storylink.txt"));
    const QStringList mine = paths(name, 3);

    QString pattern = name.isEmpty() ? QStringLiteral("*") : name;
    // Gives find the same substring rule: st becomes *st*. An empty name becomes ***, which
    // matches the same names as a single star.
    if (!name.contains('*') && !name.contains('?'))
        pattern = '*' + pattern + '*';
    QStringList suffixes;
    for (const char *s : {"jpg", "bmp", "png", "mp3", "pdf", "txt", "epub", "htm", "html"})
        suffixes << "-o" << "-iname" << QStringLiteral("*.%1").arg(s);
    // Each suffix was added with a leading -o, and an expression in brackets cannot begin with
    // one.
    suffixes.removeFirst();
    QStringList theirs;
    // Area 3 also covers the books folder, but init left that empty, so two roots are enough.
    for (const QString &root : {m_storage->internal(), m_storage->card()}) {
        // -mindepth 1 keeps the root itself out, -prune cuts off hidden folders with everything
        // below them, and links are dropped by type. The arguments reach find without a shell, so
        // stars and brackets need no quoting.
        QStringList args{root, "-mindepth", "1", "-name", ".*", "-prune", "-o", "-not", "-type", "l", "-iname",
                         pattern, "("};
        args << suffixes << ")" << "-print";
        QProcess find;
        find.start("find", args);
        QVERIFY(find.waitForFinished(VelaTestTime::scaled(30000)));
        QCOMPARE(find.exitCode(), 0);
        for (const QString &line : QString::fromUtf8(find.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
            theirs << rel(line);
    }
    // find prints in directory order, so only the sets are compared. Sorting keeps duplicates, so
    // a path listed twice would still fail.
    QStringList a = mine, b = theirs;
    a.sort();
    b.sort();
    QCOMPARE(a, b);
}

void TestFileSearchEngine::content_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("hit");

    QTest::newRow("txt with the text") << "a.txt" << QByteArray("Once upon a midnight dreary.\n") << true;
    QTest::newRow("txt without") << "b.txt" << QByteArray("Nothing to see here.\n") << false;
    QTest::newRow("html with the text")
        << "c.html" << DocFixtures::htmlPage("Poem", "<p>Once upon a midnight dreary.</p>") << true;
    QTest::newRow("html without") << "d.htm" << DocFixtures::htmlPage("Other", "<p>Nothing here.</p>") << false;
    KitFixtures::PdfPage page;
    page.lines = QStringList{"Once upon a midnight dreary."};
    QTest::newRow("pdf with the text") << "e.pdf" << KitFixtures::pdf({page}) << true;
    QTest::newRow("pdf without") << "f.pdf" << KitFixtures::pdf(KitFixtures::pdfPages(2)) << false;
    KitFixtures::Chapter chapter{"One", {"Once upon a midnight dreary."}};
    QTest::newRow("epub with the text") << "g.epub" << KitFixtures::epub2({chapter}) << true;
    QTest::newRow("epub without") << "h.epub" << KitFixtures::epub2(KitFixtures::chapters(1, 50)) << false;
    // Both the file name and the bytes hold the word, yet there is no hit: the name does not count
    // as content, and a photo is not read as a document.
    QTest::newRow("photo with the text bytes") << "midnight.jpg" << QByteArray("Once upon a midnight dreary.") << false;
}

void TestFileSearchEngine::content()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, data);
    QFETCH(bool, hit);

    QVERIFY(m_storage->put("mmc0p2/" + file, data));
    // The name is left empty, so the text alone decides whether the one file is listed.
    QCOMPARE(paths(QString(), 1, "midnight"), hit ? QStringList{"mmc0p2/" + file} : QStringList());
}

namespace {

// A document view that starts loading and never ends.
class StuckView : public QDocView
{
public:
    QString type() override { return "stuck"; }
    QString title() override { return QString(); }
    QUrl url() override { return m_url; }
    void setUrl(const QUrl &url) override
    {
        m_url = url;
        // Sent from within setUrl and followed by no other state, so whoever waits for the end of
        // loading can only stop at the wait limit.
        emit stateChanged(1);
    }
    int pageMode() override { return 0; }
    bool isPageModeSupported(int) override { return false; }
    bool setPageMode(int) override { return false; }
    double fitScaleFactor(int) override { return 1; }
    int autoFitMode() override { return 0; }
    void setAutoFitMode(int) override {}
    double zoomStep() override { return 1; }
    double scaleFactor() override { return 1; }
    double maximumScaleFactor() override { return 1; }
    bool setScaleFactor(double, double, double) override { return false; }
    int pageCount() override { return 0; }
    int pageNumberForScreen(int *) override { return 0; }
    bool renderThumbnail(QPaintDevice *) override { return false; }
    DocLocation *bookmark() override { return nullptr; }
    void gotoBookmark(const QString &) override {}
    void positionForScreen(double *, double *) override {}
    SearchResult *search(const QString &, const QString &, bool) override
    {
        // Counted in a static because the views are made during the search and the test keeps no
        // pointer to them.
        ++searched;
        return nullptr;
    }
    QString pageText(int, int) override { return QString(); }
    bool nextScreen() override { return false; }
    bool previousScreen() override { return false; }
    bool gotoPage(int) override { return false; }
    static int searched;

private:
    QUrl m_url;
};
int StuckView::searched = 0;

} // namespace

void TestFileSearchEngine::contentWaitLimit()
{
    QVERIFY(m_storage->put("mmc0p2/c.txt", "Once upon a midnight dreary."));
    QVERIFY(m_storage->put("mmc0p2/midnight.jpg", "Once upon a midnight dreary."));
    QStringList asked;
    // The factory writes to the local list asked, so it has to be taken out again before this
    // function returns.
    VelaSearchFileListModel::setViewFactory([&](const QString &type) {
        asked << type;
        return new StuckView;
    });
    // Keeps the test short: the stuck view would otherwise use up the full limit of 20000.
    VelaSearchFileListModel::setContentWaitLimit(50);
    StuckView::searched = 0;
    QCOMPARE(paths(QString(), 1, "midnight"), QStringList());
    VelaSearchFileListModel::setViewFactory(nullptr);
    // One view, for the text file only: the photo is never handed to one,
    // and the view that never loaded is not searched.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(StuckView::searched, 0);
    // The same files with the normal views again, which shows that the empty result came from the
    // stuck view. The limit is still 50, so the text view has to load within it.
    QCOMPARE(paths(QString(), 1, "midnight"), QStringList{"mmc0p2/c.txt"});
}

void TestFileSearchEngine::contentPasswordNoPrompt()
{
    KitFixtures::PdfPage page;
    page.lines = QStringList{"Once upon a midnight dreary."};
    // The page does contain the word, so only the password keeps the file out of the results.
    QVERIFY(m_storage->put("mmc0p2/locked.pdf", KitFixtures::encryptedPdf(KitFixtures::pdf({page}), "user", "owner")));
    int prompts = 0;
    // A modal dialog would block the search in an event loop of its own, where timers still fire.
    // The watch counts the dialog and closes it, so the test fails and does not hang.
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            ++prompts;
            w->close();
        }
    });
    // Started beforehand, because control does not come back here until the search is over.
    watch.start(5);
    QCOMPARE(paths(QString(), 1, "midnight"), QStringList());
    QCOMPARE(prompts, 0);
}

void TestFileSearchEngine::evaluate_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<double>("value");   // NaN: no value

    const double nan = std::nan("");
    // Values as python3 computes the same expression (^ as **, the
    // functions in degrees through math.radians), written in here.
QTest::newRow("1 + 2 * 3") << "1 + 2 * 3" << 7.0;
    QTest::newRow("(1 + 2) * 3") << "(1 + 2) * 3" << 9.0;
    QTest::newRow("10/4") << "10/4" << 2.5;
    QTest::newRow("3-4") << "3-4" << -1.0;
    QTest::newRow("-4+2") << "-4+2" << -2.0;
    QTest::newRow("2 * -3") << "2 * -3" << -6.0;
    QTest::newRow("(1+2)-3") << "(1+2)-3" << 0.0;
    QTest::newRow("2*(3)-1") << "2*(3)-1" << 5.0;
    QTest::newRow("(4)-(2)") << "(4)-(2)" << 2.0;
    // A minus after a closing bracket subtracts and is not a sign, and equal operators group from
    // the left: 5 - 1 - 1 is 3, not 5.
    QTest::newRow("(5)-1-1") << "(5)-1-1" << 3.0;
    QTest::newRow("10-(2-3)") << "10-(2-3)" << 11.0;
    QTest::newRow("(2+3)*(4-1)") << "(2+3)*(4-1)" << 15.0;
    QTest::newRow("((2))") << "((2))" << 2.0;
    QTest::newRow("2^10") << "2^10" << 1024.0;
    // Powers group from the right: 3^2 is 9 and 2^9 is 512. From the left it would be 8^2 = 64, as
    // in the bracketed row below.
    QTest::newRow("2^3^2") << "2^3^2" << 512.0;
    QTest::newRow("2 * 3^2") << "2 * 3^2" << 18.0;
    QTest::newRow("(2^3)^2") << "(2^3)^2" << 64.0;
    QTest::newRow("1.5*2") << "1.5*2" << 3.0;
    QTest::newRow("0.1+0.2") << "0.1+0.2" << 0.30000000000000004;
    // From the left 12.5 / 2 gives 6.25; from the right it would be 100 / 4 = 25.
    QTest::newRow("100/8/2") << "100/8/2" << 6.25;
    QTest::newRow("100-10-1") << "100-10-1" << 89.0;
    QTest::newRow("7/2*2") << "7/2*2" << 7.0;
    QTest::newRow("1-2-3") << "1-2-3" << -4.0;
    QTest::newRow("2*3+4*5") << "2*3+4*5" << 26.0;
    QTest::newRow("2+3*4-5") << "2+3*4-5" << 9.0;
    QTest::newRow("(2+3)*(4-5)") << "(2+3)*(4-5)" << -5.0;
    QTest::newRow("8/(3-1)") << "8/(3-1)" << 4.0;
    QTest::newRow("3*(2+(4-1))") << "3*(2+(4-1))" << 15.0;
    QTest::newRow("1.25*4") << "1.25*4" << 5.0;
    QTest::newRow("-1.5+0.5") << "-1.5+0.5" << -1.0;
    QTest::newRow("10 - -2") << "10 - -2" << 12.0;
    QTest::newRow("(3)-(-2)") << "(3)-(-2)" << 5.0;
    QTest::newRow("sqrt16") << "sqrt16" << 4.0;
    QTest::newRow("sqrt2") << "sqrt2" << 1.4142135623730951;
    // A function takes only the operand next to it, so this is 4 + 3. Reaching over the plus would
    // give a root of a larger sum.
    QTest::newRow("sqrt16+sqrt9") << "sqrt16+sqrt9" << 7.0;
    QTest::newRow("2*sqrt25") << "2*sqrt25" << 10.0;
    QTest::newRow("sin30") << "sin30" << 0.49999999999999994;
    QTest::newRow("cos60") << "cos60" << 0.5000000000000001;
    QTest::newRow("tan45") << "tan45" << 0.9999999999999999;
    QTest::newRow("sin90") << "sin90" << 1.0;
    QTest::newRow("cos0") << "cos0" << 1.0;
    QTest::newRow("sin0") << "sin0" << 0.0;
    QTest::newRow("2+sin30") << "2+sin30" << 2.5;
    QTest::newRow("sin30*4") << "sin30*4" << 1.9999999999999998;
    QTest::newRow("cos90") << "cos90" << 0.0;
    QTest::newRow("sin210") << "sin210" << -0.5000000000000001;
    QTest::newRow("cos180") << "cos180" << -1.0;
    QTest::newRow("(1+sin30)*2") << "(1+sin30)*2" << 3.0;
    QTest::newRow("1/4") << "1/4" << 0.25;
    QTest::newRow("2^0.5") << "2^0.5" << 1.4142135623730951;
    // The power comes before the product: 3 * 2 is 6, whereas 9^(0.5*2) would be 9.
    QTest::newRow("9^0.5*2") << "9^0.5*2" << 6.0;
    QTest::newRow("2*2^3") << "2*2^3" << 16.0;
    QTest::newRow("(1+1)^(1+2)") << "(1+1)^(1+2)" << 8.0;
    QTest::newRow("1000000*1000") << "1000000*1000" << 1000000000.0;
    QTest::newRow("1/3") << "1/3" << 0.3333333333333333;
    QTest::newRow("22/7") << "22/7" << 3.142857142857143;
    QTest::newRow("3.5-1.25") << "3.5-1.25" << 2.25;
    QTest::newRow("(((1+2)))") << "(((1+2)))" << 3.0;
    QTest::newRow("4-3-2-1") << "4-3-2-1" << -2.0;
    QTest::newRow("2*(3+4)-(5-6)") << "2*(3+4)-(5-6)" << 15.0;
    QTest::newRow("(8)/(2)-(1)") << "(8)/(2)-(1)" << 3.0;
    QTest::newRow("12 / (2 + 4)") << "12 / (2 + 4)" << 2.0;
    QTest::newRow("sqrt16-sqrt9") << "sqrt16-sqrt9" << 1.0;
    QTest::newRow("cos60-1") << "cos60-1" << -0.4999999999999999;
    QTest::newRow("(sin30)-1") << "(sin30)-1" << -0.5;
    QTest::newRow("tan45*(2)-1") << "tan45*(2)-1" << 0.9999999999999998;
    QTest::newRow("(2)*(3)-(4)*(5)") << "(2)*(3)-(4)*(5)" << -14.0;
    QTest::newRow("6/(1+2)-2") << "6/(1+2)-2" << 0.0;
    // A minus that starts an operand binds looser than ^ (python's -2**2).
    QTest::newRow("-2^2") << "-2^2" << -4.0;
    // Here the minus belongs to the exponent, so the result is one half.
    QTest::newRow("2^-1") << "2^-1" << 0.5;
    QTest::newRow("-2^2+1") << "-2^2+1" << -3.0;
    QTest::newRow("2*-3^2") << "2*-3^2" << -18.0;
    QTest::newRow("-(2+3)*2") << "-(2+3)*2" << -10.0;
    QTest::newRow("-(-2)^2") << "-(-2)^2" << -4.0;
    QTest::newRow("(-2)^2") << "(-2)^2" << 4.0;
    QTest::newRow("-2*3") << "-2*3" << -6.0;
    // The second minus applies to 2^2 as a whole: 4 - (-4) is 8.
    QTest::newRow("4 - -2^2") << "4 - -2^2" << 8.0;
    // The device's own rules where python has no equivalent.
    QTest::newRow("sin-30") << "sin-30" << -0.5;
    QTest::newRow("sin180") << "sin180" << 0.0;
    // No value: nothing to compute, or a character that belongs to no
    // token (a typo must not give a wrong number).
    QTest::newRow("empty") << "" << nan;
    QTest::newRow("+") << "+" << nan;
    QTest::newRow("* 3") << "* 3" << nan;
    QTest::newRow("(") << "(" << nan;
    QTest::newRow("5 % 2") << "5 % 2" << nan;
    // Infinity would not pass either, since the check asks for NaN.
    QTest::newRow("1e308*10") << "1e308*10" << nan;
    QTest::newRow("2x") << "2x" << nan;
    QTest::newRow("3 & 4") << "3 & 4" << nan;
    QTest::newRow("1..2") << "1..2" << nan;
    QTest::newRow("sin") << "sin" << nan;
    QTest::newRow("abc") << "abc" << nan;
    // Leftover operands and unbalanced brackets.
    QTest::newRow("2 3") << "2 3" << nan;
    // An evaluator that works on postfix order could read this as 3, so the order of the input has
    // to be checked too.
    QTest::newRow("1 2 +") << "1 2 +" << nan;
    // There is no implied multiplication: two operands side by side give no value.
    QTest::newRow("2(3)") << "2(3)" << nan;
    QTest::newRow("(2)(3)") << "(2)(3)" << nan;
    QTest::newRow("(2)3") << "(2)3" << nan;
    QTest::newRow("sin30 2") << "sin30 2" << nan;
    QTest::newRow("(1+2") << "(1+2" << nan;
    QTest::newRow("1+2)") << "1+2)" << nan;
    // One bracket of each kind, so counting them is not enough; the closing one comes first.
    QTest::newRow(")(") << ")(" << nan;
    QTest::newRow("((1)") << "((1)" << nan;
    QTest::newRow("()") << "()" << nan;
    QTest::newRow("1+") << "1+" << nan;
    QTest::newRow("-") << "-" << nan;
}

void TestFileSearchEngine::evaluate()
{
    QFETCH(QString, expression);
    QFETCH(double, value);
    // The result is a float, so it carries about seven digits of the double it is compared with.
    const float got = VelaSearchFileListModel::evaluate(expression);
    // NaN is unequal even to itself, so it needs its own test.
    if (std::isnan(value))
        QVERIFY2(std::isnan(got), qPrintable(QString::number(double(got))));
    else
        QVERIFY2(std::fabs(double(got) - value) <= 1e-6 * qMax(1.0, std::fabs(value)),
                 qPrintable(QString::number(double(got), 'g', 9)));
}

QTEST_MAIN(TestFileSearchEngine)
#include "tst_filesearchengine.moc"
