/*
 * Shows the file search's hits one page at a time and turns a press on a row into a signal that
 * fits the hit's kind. startSearch() empties the view and starts the shared model; the model's
 * loadFinished() leads to resetUi(), which attaches it again and shows the first page. A press
 * travels from the row through the delegate to handleClick() as a model index. Paging rests on
 * m_topRow, m_rowCount and m_showCount, and setPage tells which page is up.
 */
#include "filemanager/velasearchfilelistwidget.h"
#include "ui_VelaSearchFileListItem.h"

#include "widgets/velainfodialog.h"
#include "widgets/velalabel.h"
#include "widgets/velalistview.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

VelaSearchFileListItem::VelaSearchFileListItem(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f)
    , ui(new Ui::VelaSearchFileListItem)
{
    ui->setupUi(this);
    // The name takes the row's free room whatever its text: the row widget
    // is never shown, so its layout does not follow text changes.
    ui->horizontalLayout->setStretchFactor(ui->ItemName, 1);
    // Names come from the storage: never read as markup.
    ui->ItemName->setTextFormat(Qt::PlainText);
    ui->ItemSize->setTextFormat(Qt::PlainText);
}

VelaSearchFileListItem::~VelaSearchFileListItem()
{
    delete ui;
}

// Tries the units from the largest down, each 1024 times the next. KB uses whole division, so 2047
// bytes read "1 KB"; from MB up the value keeps decimals, so 1572864 bytes read "1.5 MB". The
// texts are looked up in the QFileSystemModel context, so their translations must stand there.
QString VelaSearchFileListItem::sizeText(qint64 size)
{
    // A negative size turns into a huge number here and would read as terabytes, so setInfo()
    // sorts out -1, -2 and -3 before it calls this.
    const quint64 bytes = quint64(size);
    const QLocale locale;
    if (bytes >= (quint64(1) << 40))
        return QCoreApplication::translate("QFileSystemModel", "%1 TB")
            .arg(locale.toString(double(float(bytes) * std::ldexp(1.0f, -40)), 'f', 3));
    if (bytes >= (quint64(1) << 30))
        return QCoreApplication::translate("QFileSystemModel", "%1 GB")
            .arg(locale.toString(double(float(bytes) * std::ldexp(1.0f, -30)), 'f', 2));
    if (bytes >= (quint64(1) << 20))
        return QCoreApplication::translate("QFileSystemModel", "%1 MB")
            .arg(locale.toString(double(float(bytes) * std::ldexp(1.0f, -20)), 'f', 1));
    if (bytes >= 1024)
        return QCoreApplication::translate("QFileSystemModel", "%1 KB").arg(locale.toString(bytes / 1024));
    return QCoreApplication::translate("QFileSystemModel", "%1 byte(s)").arg(locale.toString(bytes));
}

void VelaSearchFileListItem::setInfo(const VelaSearchFileInfo &info, const QModelIndex &index)
{
    ui->ItemName->setText(info.fileName);
    // The elide mode is set in every branch, since a row filled a second time would otherwise keep
    // the mode of its former hit.
    if (info.size == -1) {
        ui->ItemName->setElideMode(Qt::ElideMiddle);
        ui->ItemSize->setText(tr("Ap"));
    } else if (info.size == -2) {
        ui->ItemName->setElideMode(Qt::ElideLeft);
        ui->ItemSize->setText(tr("Result"));
    } else if (info.size == -3) {
        ui->ItemName->setElideMode(Qt::ElideRight);
        ui->ItemSize->setText(tr("DrEye"));
        // This kind shows its path field as the name, while a press on it hands on fileName (see
        // handleClick()).
        ui->ItemName->setText(info.filePath);
    } else {
        ui->ItemName->setElideMode(Qt::ElideMiddle);
        ui->ItemSize->setText(sizeText(info.size));
    }
    m_index = index;
}

void VelaSearchFileListItem::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    emit ListSelected(m_index);
}

VelaSearchFileListDelegate::VelaSearchFileListDelegate(QWidget *view)
    : VelaItemDelegate(view)
{
}

QWidget *VelaSearchFileListDelegate::createItemWidget(QWidget *parent)
{
    auto *item = new VelaSearchFileListItem(parent);
    connect(item, &VelaSearchFileListItem::ListSelected, this, &VelaSearchFileListDelegate::ListSelected);
    return item;
}

void VelaSearchFileListDelegate::setItemData(QWidget *item, const QStyleOptionViewItem &, const QModelIndex &index)
{
    const QVariant value = index.data(Qt::DisplayRole);
    const VelaSearchFileInfo info =
        value.canConvert<VelaSearchFileInfo>() ? value.value<VelaSearchFileInfo>() : VelaSearchFileInfo();
    if (auto *row = qobject_cast<VelaSearchFileListItem *>(item))
        row->setInfo(info, index);
}

VelaSearchFileListWidget::VelaSearchFileListWidget(QWidget *parent)
    : QWidget(parent)
    , m_model(VelaSearchFileListModel::getInstance())
{
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_listView = new VelaListView(this);
    auto *delegate = new VelaSearchFileListDelegate(m_listView);
    m_gridSize = delegate->sizeHint(QStyleOptionViewItem(), QModelIndex());
    m_listView->setItemDelegate(delegate);
    m_listView->setGridSize(m_gridSize);
    m_listView->setAutoScroll(false);
    layout->addWidget(m_listView);
    connect(m_model, &VelaSearchFileListModel::loadFinished, this, &VelaSearchFileListWidget::resetUi);
    connect(delegate, &VelaSearchFileListDelegate::ListSelected, this, &VelaSearchFileListWidget::handleClick);
}

VelaSearchFileListWidget::~VelaSearchFileListWidget()
{
    // The view goes while the rest of this object still stands; a deleted child leaves its
    // parent's list, so the QWidget destructor does not delete it again.
    delete m_listView;
}

void VelaSearchFileListWidget::startSearch(const QString &name, const QString &text, int area)
{
    // The view lets go of the model before the search refills it; resetUi() attaches it again at
    // loadFinished().
    m_listView->setModel(nullptr);
    m_model->search(name, text, area);
}

void VelaSearchFileListWidget::clearList()
{
    m_listView->setModel(nullptr);
    m_rowCount = 0;
    m_topRow = 0;
    emit setPage(0, 0);
}

void VelaSearchFileListWidget::updateScrollRange()
{
    QScrollBar *bar = m_listView->verticalScrollBar();
    bar->setMaximum(VelaListView::lastPageTop(m_showCount, m_rowCount));
    bar->setPageStep(1);
}

void VelaSearchFileListWidget::scrollToTop()
{
    if (m_listView->model())
        m_listView->scrollTo(m_model->index(m_topRow, 0), QAbstractItemView::PositionAtTop);
}

void VelaSearchFileListWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int rowHeight = m_gridSize.height();
    const int before = m_showCount;
    // At least one row a page, since page numbers are divided by this: a height of 650 with rows
    // of 80 gives 8, a height of 50 gives 1.
    m_showCount = rowHeight > 0 ? qMax(1, event->size().height() / rowHeight) : 1;
    // The same page, from its first row, or the last page there is now,
    // and the page bar told.
    m_topRow = VelaListView::keptPageTop(m_topRow, before, m_showCount, m_rowCount);
    // The range comes first: a scroll bar cuts a value off at its maximum, so an old, smaller one
    // would hold the page back.
    updateScrollRange();
    scrollToTop();
    emit setPage(m_topRow / m_showCount, pageCount());
}

void VelaSearchFileListWidget::resetUi()
{
    m_rowCount = m_model->rowCount();
    m_topRow = 0;
    // Detaching first makes the view drop what it held of the former rows, even when the same
    // model is still attached.
    m_listView->setModel(nullptr);
    m_listView->setModel(m_model);
    updateScrollRange();
    scrollToTop();
    if (m_rowCount == 0) {
        auto *notice = new VelaInfoDialog(this);
        notice->showLoading(tr("File not found !!"), 2000);
        delete notice;
    }
    emit setPage(m_topRow / m_showCount, pageCount());
}

void VelaSearchFileListWidget::nextPage()
{
    qDebug("[VelaSearchFileListList::nextPage]");
    updateScrollRange();
    // With 20 rows and 8 a page the top goes 0, 8, 16 and stays there, as 16 + 8 is not below 20.
    // The page is reported either way.
    if (m_topRow + m_showCount < m_rowCount) {
        m_topRow += m_showCount;
        scrollToTop();
    }
    emit setPage(m_topRow / m_showCount, pageCount());
}

void VelaSearchFileListWidget::prePage()
{
    qDebug("[VelaSearchFileListList::prePage]");
    updateScrollRange();
    if (m_topRow - m_showCount >= 0) {
        m_topRow -= m_showCount;
        scrollToTop();
    }
    emit setPage(m_topRow / m_showCount, pageCount());
}

// Chooses the signal by the size mark first and by the file's suffix after that. The mark -2 has
// no case of its own, so such a hit goes through the suffix test like a plain file.
void VelaSearchFileListWidget::handleClick(const QModelIndex &index)
{
    qDebug("[File Manager] Click Event()!!!!!!!!!!");
    const QVariant value = index.data(Qt::DisplayRole);
    const VelaSearchFileInfo info =
        value.canConvert<VelaSearchFileInfo>() ? value.value<VelaSearchFileInfo>() : VelaSearchFileInfo();
    if (info.size == -3) {
        emit DreyeLookUp(info.fileName);
        return;
    }
    if (info.size == -1) {
        emit executeAp(info.filePath);
        return;
    }
    // Takes what follows the last dot, in lower case: "a.b.PDF" gives "pdf". A path without a dot,
    // such as "/books/notes", comes back whole, matches nothing below and is only logged.
    const QString suffix = info.filePath.split(QLatin1Char('.')).last().toLower();
    static const QStringList documents = {"pdf", "txt", "epub", "doc", "htm", "html"};
    static const QStringList images = {"jpg", "gif", "bmp", "png"};
    if (documents.contains(suffix))
        emit executeFile(0, info.filePath);
    else if (images.contains(suffix))
        emit executeFile(1, info.filePath);
    else if (suffix == QLatin1String("mp3"))
        emit executeFile(2, info.filePath);
    else
        qDebug("[File Manager] Unrecognized file type: \"%s\"", qPrintable(suffix));
}
