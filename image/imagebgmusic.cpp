/*
 * Offers the songs of the music library as a paged list from which background music is picked. The
 * library is reached through the functions of imageMusicLibrary(), each tested before it is
 * called; loadModel() fetches and sorts the model, and a row asks for its song as it is filled. A
 * press runs from the row through the delegate and the list to the browser, which passes it on and
 * closes itself. m_topRow is the first row shown, while m_indicator is kept apart for the slider.
 */
#include "image/imagebgmusic.h"
#include "image/imagelist.h"
#include "image/imagemusic.h"
#include "device/vela.h"
#include "widgets/velaformmanager.h"
#include "widgets/velalistslider.h"
#include "widgets/velapageslider.h"

#include "ui_QImageBGMusicBrowser.h"
#include "ui_QImageBGMusicItem.h"

#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

// ---- QImageBGMusicItem ----

QImageBGMusicItem::QImageBGMusicItem(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , ui(new Ui::QImageBGMusicItem)
{
    ui->setupUi(this);
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QImageBGMusicItem"));
    // Song names are file names: shown as they are, never as markup.
    ui->title->setTextFormat(Qt::PlainText);
    ui->author->setTextFormat(Qt::PlainText);
}

QImageBGMusicItem::~QImageBGMusicItem()
{
    delete ui;
}

void QImageBGMusicItem::setMusicInfo(const QString &path, const QString &name)
{
    ui->title->setText(name);
    // The song function gives only a path and a name, so the author line stays empty.
    ui->author->setText(QString());
    m_name = name;
    m_url = path;
}

void QImageBGMusicItem::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    emit musicSelected(m_url, m_name);
}

// ---- QImageBGMusicDelegate ----

QImageBGMusicDelegate::QImageBGMusicDelegate(QWidget *view)
    : VelaItemDelegate(view)
{
}

QWidget *QImageBGMusicDelegate::createItemWidget(QWidget *parent)
{
    auto *item = new QImageBGMusicItem(parent);
    connect(item, &QImageBGMusicItem::musicSelected, this, &QImageBGMusicDelegate::musicSelected);
    return item;
}

void QImageBGMusicDelegate::setItemData(QWidget *item, const QStyleOptionViewItem &, const QModelIndex &index)
{
    auto *row = qobject_cast<QImageBGMusicItem *>(item);
    if (!row)
        return;
    QString path, name;
    const ImageMusicLibrary &library = imageMusicLibrary();
    // Without a song function, or when it fails, both texts are cleared, so nothing it may have
    // written half-way reaches the row.
    if (!library.song || !library.song(index, &path, &name)) {
        path.clear();
        name.clear();
    }
    row->setMusicInfo(path, name);
}

// ---- QImageBGMusicWidget ----

QImageBGMusicWidget::QImageBGMusicWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    // Must stay an ImagePagedListView: the paging code casts m_view to that type without a check.
    m_view = new ImagePagedListView(this);
    layout->addWidget(m_view);
    auto *delegate = new QImageBGMusicDelegate(m_view);
    m_rowSize = delegate->sizeHint(QStyleOptionViewItem(), QModelIndex());
    m_view->setItemDelegate(delegate);
    m_view->setGridSize(m_rowSize);
    m_view->setAutoScroll(false);
    connect(delegate, &QImageBGMusicDelegate::musicSelected, this, &QImageBGMusicWidget::musicSelected);
}

QImageBGMusicWidget::~QImageBGMusicWidget() = default;

void QImageBGMusicWidget::report()
{
    // Two units go out: pages here, rows below. With 20 rows at 8 a page, one page turn from the
    // top sends 1 and 3 here, then 8, 8 and 20.
    emit setPage(m_topRow / m_rowsPerPage, pageCount());
    emit setScrollBar(m_indicator, m_rowsPerPage, m_rowCount);
}

void QImageBGMusicWidget::scrollToTop(int row)
{
    if (!m_view->model())
        return;
    m_view->scrollTo(m_view->model()->index(row, 0), QAbstractItemView::PositionAtTop);
    // A partly filled last page still starts at the top.
    m_view->verticalScrollBar()->setValue(row);
}

void QImageBGMusicWidget::loadModel()
{
    const ImageMusicLibrary &library = imageMusicLibrary();
    // No reload function means no model: the list stands empty and reports page 0 of 0.
    m_model = library.reload ? library.reload() : nullptr;
    // Sorted as the music screen sorts the same library: by name unless
    // the music screen chose the time.
    const int sortType = Vela::settings()->value(QStringLiteral("music/sort_type"), 1).toInt();
    if (m_model && library.sort)
        library.sort(sortType);
    m_rowCount = m_model ? m_model->rowCount() : 0;
    m_topRow = 0;
    m_indicator = 0;
    // The library may hand back the same model as before; detaching it first makes the view start
    // afresh.
    m_view->setModel(nullptr);
    m_view->setModel(m_model);
    static_cast<ImagePagedListView *>(m_view)->setPagedRange(VelaListView::lastPageTop(m_rowsPerPage, m_rowCount));
    scrollToTop(0);
    report();
}

void QImageBGMusicWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int before = m_rowsPerPage;
    // The inner qMax keeps a row height of 0 or -1 out of the division; the outer one keeps at
    // least one row a page in a very low widget.
    m_rowsPerPage = qMax(1, height() / qMax(1, m_rowSize.height()));
    // The same page, from its first row, or the last page there is now; the
    // indicator's stretch ends at the last row as a page turn leaves it.
    m_topRow = VelaListView::keptPageTop(m_topRow, before, m_rowsPerPage, m_rowCount);
    // On the last of three pages, with 20 rows at 8 a page, the top is 16 but the indicator 12, so
    // that 12 + 8 ends at row 20. Fewer rows than a page give 0.
    m_indicator = qMin(m_topRow, qMax(0, m_rowCount - m_rowsPerPage));
    static_cast<ImagePagedListView *>(m_view)->setPagedRange(VelaListView::lastPageTop(m_rowsPerPage, m_rowCount));
    scrollToTop(m_topRow);
    report();
}

void QImageBGMusicWidget::nextPage()
{
    qDebug() << "[QImageBGMusicWidget::nextPage]";
    static_cast<ImagePagedListView *>(m_view)->setPagedRange(VelaListView::lastPageTop(m_rowsPerPage, m_rowCount));
    // Turns only while rows are left below the page: from top 16 with 8 a page and 20 rows nothing
    // moves, yet the state is still reported.
    if (m_topRow + m_rowsPerPage < m_rowCount) {
        m_topRow += m_rowsPerPage;
        m_indicator += m_rowsPerPage;
        if (m_indicator + m_rowsPerPage > m_rowCount)
            m_indicator = m_rowCount - m_rowsPerPage;
        scrollToTop(m_topRow);
    }
    report();
}

void QImageBGMusicWidget::prePage()
{
    qDebug() << "[QImageBGMusicWidget::prePage]";
    if (m_topRow - m_rowsPerPage >= 0) {
        m_topRow -= m_rowsPerPage;
        m_indicator = qMax(0, m_indicator - m_rowsPerPage);
        scrollToTop(m_topRow);
    }
    report();
}

// ---- QImageBGMusicBrowser ----

QImageBGMusicBrowser::QImageBGMusicBrowser(QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::QImageBGMusicBrowser)
{
    ui->setupUi(this);
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QImageBGMusicBrowser"));
    connect(ui->list, &QImageBGMusicWidget::musicSelected, this, &QImageBGMusicBrowser::setBGMusic);
    connect(ui->list, &QImageBGMusicWidget::setPage, ui->pages, QOverload<int, int>::of(&VelaPageSlider::setPage));
    connect(ui->pages, &VelaPageSlider::previousPagePressed, ui->list, &QImageBGMusicWidget::prePage);
    connect(ui->pages, &VelaPageSlider::nextPagePressed, ui->list, &QImageBGMusicWidget::nextPage);
    connect(ui->list, &QImageBGMusicWidget::setScrollBar, ui->slider, &VelaListSlider::setScrollBar);
    connect(Vela::device(), &Vela::mmcChanged, this, &QImageBGMusicBrowser::mmcChanged);
    connect(Vela::device(), &Vela::usbMountStateChanged, this, &QImageBGMusicBrowser::usbMountStateChanged);
    // Loading comes last, so that the first page and slider reports find their receivers
    // connected.
    ui->list->loadModel();
}

QImageBGMusicBrowser::~QImageBGMusicBrowser()
{
    delete ui;
}

void QImageBGMusicBrowser::setBGMusic(const QString &url, const QString &name)
{
    emit musicSelected(url, name);
    // This runs inside the row's mouse press; the zero timer lets that handler return before the
    // form is popped.
    QTimer::singleShot(0, this, &QImageBGMusicBrowser::popSelf);
}

void QImageBGMusicBrowser::popSelf()
{
    if (formManager())
        formManager()->popForm(this);
}

// Insertion and removal both reload the list, one event-loop turn later. A timer still waiting
// when the form is destroyed is dropped, since the form is its receiver.
void QImageBGMusicBrowser::mmcChanged(bool inserted)
{
    qDebug() << "[QImageBGMusicBrowser::mmcChanged]:" << inserted;
    QTimer::singleShot(0, this, &QImageBGMusicBrowser::loadModel);
}

void QImageBGMusicBrowser::usbMountStateChanged(bool inserted)
{
    qDebug() << "[QImageBGMusicBrowser::usbMountStateChanged]:" << inserted;
    // Only a change to false reloads; on true the rows stay as they are.
    if (!inserted)
        QTimer::singleShot(0, this, &QImageBGMusicBrowser::loadModel);
}

void QImageBGMusicBrowser::loadModel()
{
    ui->list->loadModel();
}

void QImageBGMusicBrowser::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Back:
        event->accept();
        popSelf();
        break;
    case Qt::Key_PageUp:
        event->accept();
        // Page keys go to the slider, not to the list: the list turns by the slider's signals
        // joined in the constructor.
        ui->pages->previousPage();
        break;
    case Qt::Key_PageDown:
        event->accept();
        ui->pages->nextPage();
        break;
    default:
        VelaForm::keyPressEvent(event);
        break;
    }
}

void QImageBGMusicBrowser::activateForm()
{
    if (!formManager())
        return;
    formManager()->updateTitle(tr("Background Music Selection"));
    // The bar is not shown again on leaving, as deactivateForm() does nothing.
    if (QWidget *bar = formManager()->menuBar())
        bar->setVisible(false);
}

void QImageBGMusicBrowser::deactivateForm()
{
}
