/*
 * Shows the song library in whole pages and keeps the playing mark in step with the player.
 * reload() detaches the view and rescans; the model's reloadFinished then leads to resetUi(),
 * which sorts, attaches the model again and returns to the first page. Page turns change m_topRow,
 * scroll to it and report the page. The model's sorting and record replacement send no change
 * signals, so this class repaints the view itself after them.
 */
#include "music/qmusiclist.h"
#include "music/qmusicitem.h"
#include "music/qmusicmodel.h"
#include "services/qmusicutil.h"
#include "device/vela.h"
#include "widgets/velalistview.h"

#include <QDebug>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSettings>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

namespace {
int sortType()
{
    // Without a stored choice the type is 1, which the model sorts by name.
    return Vela::settings()->value(QStringLiteral("music/sort_type"), 1).toInt();
}
}

QMusicList::QMusicList(QWidget *parent)
    : QWidget(parent)
    , m_model(QMusicModel::getInstance())
    , m_util(QMusicUtil::getInstance())
{
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new VelaListView(this);
    m_delegate = new QMusicDelegate(m_view);
    m_rowSize = m_delegate->sizeHint(QStyleOptionViewItem(), QModelIndex());
    m_view->setItemDelegate(m_delegate);
    m_view->setGridSize(m_rowSize);
    // Auto scroll would let the view move by itself to the current item and leave the page's first
    // row.
    m_view->setAutoScroll(false);
    layout->addWidget(m_view);
    connect(m_delegate, &QMusicDelegate::musicSelected, this, &QMusicList::selectedSlot);
    connect(m_model, &QMusicModel::reloadFinished, this, &QMusicList::resetUi);
}

QMusicList::~QMusicList()
{
    delete m_view;
}

int QMusicList::pageCount() const
{
    // Rounds up: 23 songs at 10 a page give (10 + 23 - 1) / 10 = 3 pages, and no songs give 0. The
    // divisor is kept at 1 or more by resizeEvent().
    return (m_rowsPerPage + m_rowCount - 1) / m_rowsPerPage;
}

void QMusicList::reportPage()
{
    emit setPage(m_topRow / m_rowsPerPage, pageCount());
}

void QMusicList::updateScrollBar()
{
    m_view->verticalScrollBar()->setMaximum(VelaListView::lastPageTop(m_rowsPerPage, m_rowCount));
    m_view->verticalScrollBar()->setPageStep(1);
}

void QMusicList::scrollToTop(int row)
{
    m_view->scrollTo(m_model->index(row, 0), QAbstractItemView::PositionAtTop);
}

void QMusicList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A list lower than one row still counts one row a page.
    const int before = m_rowsPerPage;
    m_rowsPerPage = m_rowSize.height() > 0 ? qMax(1, event->size().height() / m_rowSize.height()) : 1;
    // The same page, from its first row, or the last page there is now.
    m_topRow = VelaListView::keptPageTop(m_topRow, before, m_rowsPerPage, m_rowCount);
    updateScrollBar();
    // Between reload() and resetUi() the view has no model, so there is nothing to scroll.
    if (m_view->model())
        scrollToTop(m_topRow);
    reportPage();
}

void QMusicList::gotoRow(int row)
{
    // Integer division finds the page's first row: row 27 at 10 a page gives 20.
    m_topRow = (row / m_rowsPerPage) * m_rowsPerPage;
    scrollToTop(m_topRow);
    reportPage();
}

QStringList QMusicList::getPlayList() const
{
    // The paths follow the current row order, so the list changes with the sorting.
    QStringList list;
    for (int row = 0; row < m_model->rowCount(); ++row)
        list << m_model->getPath(row);
    return list;
}

void QMusicList::mark(int row, bool on)
{
    // Callers may pass a row that is not there, such as -1 for no previous song; it is ignored.
    if (row < 0 || row >= m_model->rowCount())
        return;
    QMusicInfo info = m_model->recordAt(row);
    info.playing = on;
    m_model->replaceAt(row, info);
    // replaceAt() emits no dataChanged, so without this the old picture would stay on the screen.
    m_view->update(m_model->index(row, 0));
}

void QMusicList::clearPlayingMarks()
{
    for (int row = 0; row < m_rowCount && row < m_model->rowCount(); ++row) {
        if (m_model->recordAt(row).playing)
            mark(row, false);
    }
}

void QMusicList::reload()
{
    // The view is detached first because the scan empties and refills the records without telling
    // attached views. It gets the model back in resetUi().
    m_view->setModel(nullptr);
    emit setPage(0, 1);
    QMusicModel::loadMusics();
}

int QMusicList::songCount()
{
    QMusicModel *m = QMusicModel::getInstance();
    return m ? m->rowCount() : 0;
}

void QMusicList::nextPage()
{
    qDebug() << "[QMusicList::nextPage]";
    // The view can set a scroll range of its own when it lays out its rows, so the paged range is
    // put back before each turn.
    updateScrollBar();
    // On the last page nothing moves, but the page is still reported. With 23 rows at 10 a page,
    // row 20 is the last top, since 20 + 10 is not below 23.
    if (m_topRow + m_rowsPerPage < m_rowCount) {
        m_topRow += m_rowsPerPage;
        scrollToTop(m_topRow);
    }
    reportPage();
}

void QMusicList::prePage()
{
    qDebug() << "[QMusicList::prePage]";
    updateScrollBar();
    if (m_topRow - m_rowsPerPage >= 0) {
        m_topRow -= m_rowsPerPage;
        scrollToTop(m_topRow);
    }
    reportPage();
}

void QMusicList::gotoPage(int p)
{
    // Never past the last page there is.
    m_topRow = VelaListView::keptPageTop(qMax(0, p) * m_rowsPerPage, m_rowsPerPage, m_rowsPerPage, m_rowCount);
    scrollToTop(m_topRow);
    reportPage();
}

void QMusicList::selectedSlot(const QModelIndex &index)
{
    qDebug() << "[QMusicList::selectedSlot] new:" << index.row();
    const int state = m_util->getState();
    const int current = m_util->getIndex();
    qDebug() << "[QMusicList::selectedSlot] old:" << current;
    QMusicInfo pressed = m_model->recordAt(index.row());
    // A different song takes the mark over from the current one. The same song loses its mark when
    // the player's state is 1 or 2, and gets it in any other state.
    if (pressed.number != current) {
        if (current >= 0 && current < m_model->rowCount()) {
            QMusicInfo old = m_model->recordAt(current);
            old.playing = false;
            pressed.playing = true;
            m_model->replaceAt(index.row(), pressed);
            // Both records were copied before either was written back, and both rows are repainted
            // below.
            m_model->replaceAt(current, old);
        } else {
            pressed.playing = true;
            m_model->replaceAt(index.row(), pressed);
        }
    } else if (state == 1 || state == 2) {
        pressed.playing = false;
        m_model->replaceAt(index.row(), pressed);
        emit iconUpdate(false);
    } else {
        pressed.playing = true;
        m_model->replaceAt(index.row(), pressed);
    }
    m_view->update(index);
    if (current >= 0)
        m_view->update(m_model->index(current, 0));
    // Sent last, so receivers find the marks already changed.
    emit selectedSignal(index.row());
}

void QMusicList::resetUi()
{
    m_rowCount = m_model->rowCount();
    m_topRow = 0;
    // Sorting happens before the view sees the model. Setting the model to null and back makes the
    // view drop its old layout, which setting the same model again would not do.
    m_model->sortByType(sortType());
    m_view->setModel(nullptr);
    m_view->setModel(m_model);
    scrollToTop(0);
    updateScrollBar();
    reportPage();
    emit modelUpdate();
}

void QMusicList::playerRequest()
{
    qDebug() << "QMusicList update info";
    // The player's index is turned into a path first, and the name is looked up by that path, so
    // the answer does not depend on how the rows are sorted.
    const QString path = m_util->getFileName(m_util->getIndex());
    emit infoUpdated(m_model->getNameByPath(path));
}

void QMusicList::stopUpdate()
{
    // The count is filled in by resetUi(), so nothing is marked before the first load has
    // finished.
    if (m_rowCount == 0)
        return;
    const int index = m_util->getIndex();
    qDebug() << "QMusicList::iconUpdate - stop: " << index;
    if (index < 0)
        return;
    mark(index, false);
    emit iconUpdate(false);
}

void QMusicList::playUpdate()
{
    if (m_rowCount == 0)
        return;
    const int index = m_util->getIndex();
    qDebug() << "QMusicList::iconUpdate - play: " << index;
    if (index < 0)
        return;
    if (!m_model->recordAt(index).playing)
        mark(index, true);
    emit iconUpdate(true);
}

void QMusicList::sortSelected(int cmd)
{
    // Saved so that resetUi() applies the same order after the next load.
    Vela::settings()->setValue(QStringLiteral("music/sort_type"), cmd);
    m_model->sortByType(cmd);
    // The page stays where it is; its rows now show other songs and need repainting.
    m_view->viewport()->update();
    emit modelUpdate();
}

void QMusicList::iconUpdate(int last, int now)
{
    // Marks follow a song change only in player state 1. When last equals now, clearing is skipped
    // and the mark is simply set.
    if (m_util->getState() != 1)
        return;
    if (last != now)
        mark(last, false);
    mark(now, true);
    emit iconUpdate(true);
}
