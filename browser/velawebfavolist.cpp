/*
 * Shows the favourites a page at a time and reports what the user does with a row. The delegate
 * fills a row widget from the model's record and its index; a press sends that index back through
 * the delegate to the list, which flips the tick or emits the address. Paging rests on m_topRow,
 * m_rowsPerPage and m_rowCount: resetUi() sets the row count, resizeEvent() the rows per page, and
 * the paging methods move the top row by whole pages. After a change in the database resetUi()
 * must run, since it is what reloads the model.
 */
#include "browser/velawebfavolist.h"
#include "ui_VelaWebFavoItem.h"
#include "widgets/velalistview.h"

#include <QDebug>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// An invalid index, or data of another type, gives an empty record (no label, no address,
// unticked, id 0), so callers need no check of their own.
VelaWebFavoInfo recordOf(const QModelIndex &index)
{
    const QVariant v = index.data(Qt::DisplayRole);
    return v.userType() == qMetaTypeId<VelaWebFavoInfo>() ? v.value<VelaWebFavoInfo>() : VelaWebFavoInfo();
}

} // namespace

VelaWebFavoItem::VelaWebFavoItem(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f)
    , ui(new Ui::VelaWebFavoItem)
{
    ui->setupUi(this);
    // Labels and addresses come from web pages: never read them as markup.
    ui->weekDay->setTextFormat(Qt::PlainText);
    ui->time->setTextFormat(Qt::PlainText);
    // The button's click carries no index; the slot of the same name adds m_index and emits the
    // signal overload.
    connect(ui->checkBtn, &QPushButton::clicked, this, QOverload<>::of(&VelaWebFavoItem::checkBtnClick));
}

VelaWebFavoItem::~VelaWebFavoItem()
{
    delete ui;
}

// The index is kept with the texts so that a later press names the row shown last. It is a plain
// QModelIndex, good only until the model's rows change.
void VelaWebFavoItem::setFavoInfo(const VelaWebFavoInfo &info, const QModelIndex &index)
{
    ui->weekDay->setText(info.label);
    ui->time->setText(info.url);
    ui->checkBtn->setStyleSheet(info.checked ? QStringLiteral("border-image: url(:/QSetting/wifi/check);")
                                             : QStringLiteral("border-image: url(:/QSetting/wifi/uncheck);"));
    m_index = index;
}

QString VelaWebFavoItem::labelText() const
{
    return ui->weekDay->text();
}

QString VelaWebFavoItem::urlText() const
{
    return ui->time->text();
}

QString VelaWebFavoItem::checkStyle() const
{
    return ui->checkBtn->styleSheet();
}

// Presses on the check square go to that button, so what arrives here chooses the favourite.
void VelaWebFavoItem::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    emit eventSelected(m_index);
}

void VelaWebFavoItem::checkBtnClick()
{
    emit checkBtnClick(m_index);
}

VelaWebFavoDelegate::VelaWebFavoDelegate(QWidget *view)
    : VelaItemDelegate(view)
{
}

QWidget *VelaWebFavoDelegate::createItemWidget(QWidget *parent)
{
    auto *item = new VelaWebFavoItem(parent, Qt::WindowFlags());
    connect(item, &VelaWebFavoItem::eventSelected, this, &VelaWebFavoDelegate::eventSelected);
    connect(item, QOverload<const QModelIndex &>::of(&VelaWebFavoItem::checkBtnClick), this,
            &VelaWebFavoDelegate::checkBtnClick);
    return item;
}

void VelaWebFavoDelegate::setItemData(QWidget *item, const QStyleOptionViewItem &, const QModelIndex &index)
{
    if (auto *row = qobject_cast<VelaWebFavoItem *>(item))
        row->setFavoInfo(recordOf(index), index);
}

VelaWebFavoList::VelaWebFavoList(QWidget *parent)
    : QWidget(parent)
    , m_gridSize(-1, -1)
{
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new VelaListView(this);
    auto *delegate = new VelaWebFavoDelegate(m_view);
    // The row size is asked for once; resizeEvent() divides the list's height by it.
    m_gridSize = delegate->sizeHint(QStyleOptionViewItem(), QModelIndex());
    m_view->setItemDelegate(delegate);
    m_view->setGridSize(m_gridSize);
    m_view->setAutoScroll(false);
    layout->addWidget(m_view);
    connect(delegate, &VelaWebFavoDelegate::checkBtnClick, this, &VelaWebFavoList::eventItemCheck);
    connect(delegate, &VelaWebFavoDelegate::eventSelected, this, &VelaWebFavoList::selectOption);
}

VelaWebFavoList::~VelaWebFavoList()
{
    delete m_view;
}

// Rounds up, so a part-filled last page counts: 7 rows at 3 per page give (7 + 3 - 1) / 3 = 3. No
// rows give 0 pages.
int VelaWebFavoList::pageCount() const
{
    return (m_rowCount + m_rowsPerPage - 1) / m_rowsPerPage;
}

void VelaWebFavoList::updateScroll()
{
    QScrollBar *bar = m_view->verticalScrollBar();
    bar->setMaximum(VelaListView::lastPageTop(m_rowsPerPage, m_rowCount));
    bar->setPageStep(1);
}

void VelaWebFavoList::showTopRow()
{
    // Without a model or rows there is no index to scroll to.
    if (!m_model || m_topRow >= m_model->rowCount())
        return;
    m_view->repaint();
    m_view->scrollTo(m_model->index(m_topRow, 0), QAbstractItemView::PositionAtTop);
    // The view limits its scrolling to a full last screen; a last page of
    // fewer rows still starts at the top.
    updateScroll();
    m_view->verticalScrollBar()->setValue(m_topRow);
}

// With 7 rows at 3 per page the top row goes 0, 3, 6 and stays there, as 6 + 3 is past the end.
// setPage is emitted even when nothing moved; its page number counts from 0.
void VelaWebFavoList::nextPage()
{
    updateScroll();
    if (m_topRow + m_rowsPerPage < m_rowCount) {
        m_topRow += m_rowsPerPage;
        showTopRow();
    }
    emit setPage(m_topRow / m_rowsPerPage, pageCount());
}

void VelaWebFavoList::prePage()
{
    updateScroll();
    // A step that would pass row 0 is not taken, so m_topRow never goes negative here.
    if (m_topRow - m_rowsPerPage >= 0) {
        m_topRow -= m_rowsPerPage;
        showTopRow();
    }
    emit setPage(m_topRow / m_rowsPerPage, pageCount());
}

void VelaWebFavoList::resetUi()
{
    qDebug() << "VelaWebFavoList::resetUi";
    m_model = VelaWebFavoModel::getModel();
    // The reload sends no reset signals and setModel() ignores a model it already has, so the view
    // is detached first to make it take up the new rows.
    m_view->setModel(nullptr);
    m_view->setModel(m_model);
    m_rowCount = m_model ? m_model->rowCount() : 0;
    m_topRow = 0;
    updateScroll();
    m_view->scrollToTop();
    emit setPage(0, pageCount());
}

// The model's delete methods change the database only; the reload below takes the rows off the
// screen and goes back to the first page.
void VelaWebFavoList::deleteFavorites(bool all)
{
    if (VelaWebFavoModel *model = VelaWebFavoModel::instance()) {
        if (all)
            model->deleteAll();
        else
            model->deleteChecked();
    }
    resetUi();
}

void VelaWebFavoList::eventItemCheck(const QModelIndex &index)
{
    if (!m_model || !index.isValid() || index.row() >= m_model->count())
        return;
    // The tick is flipped in a copy, which reaches the model only through setInfo(). The signal
    // comes last because the screen counts the ticks in the model.
    VelaWebFavoInfo info = recordOf(index);
    info.checked = !info.checked;
    m_model->setInfo(index.row(), info);
    emit checkitemclick();
}

void VelaWebFavoList::selectOption(const QModelIndex &index)
{
    const VelaWebFavoInfo info = recordOf(index);
    qDebug() << "VelaWebFavoList::selectOption" << info.url;
    emit myfavoclick(info.url);
}

void VelaWebFavoList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int rowHeight = m_gridSize.height();
    const int before = m_rowsPerPage;
    // Part rows are not counted: a height of 500 with rows of 80 gives 6. At least 1 is kept
    // because the page sums divide by this value.
    m_rowsPerPage = rowHeight > 0 ? qMax(1, event->size().height() / rowHeight) : 1;
    // The same page, from its first row, or the last page there is now.
    m_topRow = VelaListView::keptPageTop(m_topRow, before, m_rowsPerPage, m_rowCount);
    updateScroll();
    showTopRow();
    emit setPage(m_topRow / m_rowsPerPage, pageCount());
}

void VelaWebFavoList::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        nextPage();
        event->accept();
        break;
    case Qt::Key_PageUp:
        prePage();
        event->accept();
        break;
    case Qt::Key_Back:
        // The base class ignores the key, so it travels on to the parent widget.
        QWidget::keyPressEvent(event);
        break;
    default:
        break;
    }
}
