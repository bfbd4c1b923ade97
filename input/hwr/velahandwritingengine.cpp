/*
 * Takes the stroke words of one character, runs the recognizer on them and sends the candidates
 * out as strings. The constructor prepares the model on m_work, which setStrokes() then uses for
 * its recognitions, while lookupPhrases() works apart from this on a read-only SQLite file. The
 * canvas passes a pointer to its own buffer, so the strokes are recognized where they lie.
 */
#include "input/hwr/velahandwritingengine.h"

#include "device/vela.h"
#include "input/xt9/xt9stroketable.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QVariant>

#include <cstring>

VelaHandWritingEngine::VelaHandWritingEngine()
    : QWidget(nullptr)
{
    qRegisterMetaType<HWRStroke>("HWRStroke");
    std::memset(m_result, 0, sizeof m_result);
    std::memset(m_work, 0, sizeof m_work);
    m_filter = 755;
    m_strokeCount = 0;
    m_writeIndex = 1;
    m_candidates = 0;
    clearStrokes();
    hwr_init_builtin();
    m_prepared = hwr_ready() && hwr_prepare(m_work) == 0;
    // The use weights that order look-alikes are read in now too.
    xt9StrokeWeightOf(0);
    xt9StrokeCountOf(0);
}

WORD VelaHandWritingEngine::recognize(uint8_t *work, WORD *strokes, WORD *result, WORD filter)
{
    const WORD n = hwr_recognize_strokes(work, strokes, result, filter);
    hwr_rank_by_use(result, HWR_USE_TIE, xt9StrokeWeightOf, xt9StrokeCountOf);
    return n;
}

void VelaHandWritingEngine::clearStrokes()
{
    std::memset(m_strokes, 0, sizeof m_strokes);
    m_strokeCount = 0;
    m_writeIndex = 1;
}

int VelaHandWritingEngine::reserved()
{
    return 0;
}

void VelaHandWritingEngine::setStrokes(WORD *strokes)
{
    QVector<QString> words;
    m_candidates = recognize(m_work, strokes, m_result, WORD(m_filter));
    qDebug("%d candidates.", int(m_candidates));
    // m_result holds one leading word and then two words per candidate, the character first:
    // candidates 0, 1 and 2 sit at words 1, 3 and 5, and the tenth at word 19.
    for (int i = 0; i < m_candidates && i < MaxCandidates; ++i)
        words.append(QString(QChar(ushort(m_result[1 + 2 * i]))));
    clearStrokes();
    if (!words.isEmpty())
        emit HWRPredict(words);
    // Deferred to the event loop, so the refresh follows once the sender of the strokes has
    // finished, with or without candidates.
    QTimer::singleShot(0, this, &VelaHandWritingEngine::HWRRefresh);
}

void VelaHandWritingEngine::addStroke(HWRStroke stroke)
{
    if (stroke.count == 0)
        return;
    const int n = qMin<int>(stroke.count, 500);
    // A stroke takes one count word plus two words per point, so 500 points need 1001 words.
    if (m_writeIndex + 1 + 2 * n > BufferWords)
        return;   // does not fit: dropped whole
    m_strokes[m_writeIndex++] = WORD(n);
    for (int i = 0; i < n; ++i) {
        m_strokes[m_writeIndex++] = WORD(stroke.points[i].x);
        m_strokes[m_writeIndex++] = WORD(stroke.points[i].y);
    }
    ++m_strokeCount;
}

void VelaHandWritingEngine::HWRRefresh()
{
    emit sendHWRRefresh();
}

int VelaHandWritingEngine::lookupPhrases(const QString &prefix, QVector<QString> &words)
{
    const QString name = QStringLiteral("penlore");
    QSqlDatabase db;
    if (QSqlDatabase::contains(name)) {
        // database() tries to open the named connection again if it is closed, so a file missing
        // at the first call can still be picked up later.
        db = QSqlDatabase::database(name);
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(Vela::resPath() + QLatin1String("/penlore.db"));
        // The database comes with the device: never create or change it.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.open();
    }
    words.clear();
    if (!db.isOpen())
        return 1;   // no database file: nothing to look up, nothing logged
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral(
            "SELECT phrase FROM cn_phrases WHERE prefix = :prefix ORDER BY use_count DESC LIMIT 10")))
        return 1;
    q.bindValue(QStringLiteral(":prefix"), prefix);
    if (q.exec()) {
        while (q.next())
            words.append(q.value(0).toString());
    }
    return words.isEmpty() ? 1 : 0;
}
