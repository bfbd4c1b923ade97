/*
 * Shows one book record as a row widget and turns taps into a single signal. The delegate makes
 * the rows in createItemWidget, fills them from the model in setItemData and passes their selected
 * signal on, so listeners connect to the delegate and not to rows. A row keeps a copy of its
 * record, and a tap reports whatever setData stored last.
 */
#include "library/velalistitem.h"
#include "ui_velalistitem.h"

#include <QMouseEvent>

VelaListItem::VelaListItem(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::VelaListItem)
{
    ui->setupUi(this);
    // Titles and authors come from the books: never read as markup.
    ui->title->setTextFormat(Qt::PlainText);
    ui->author->setTextFormat(Qt::PlainText);
    ui->continueIcon->hide();
    connect(ui->markIcon, &QAbstractButton::clicked, this, &VelaListItem::markClicked);
}

VelaListItem::~VelaListItem()
{
    delete ui;
}

void VelaListItem::setData(const BookInfo &info, bool selected)
{
    ui->title->setText(info.title);
    ui->author->setText(info.author);
    ui->continueIcon->setVisible(selected);
    ui->markIcon->setVisible(info.annotated());
    ui->readerBar->setReadingBar(info.lastReadPage, info.pageCount);
    ui->icon->setPixmap(QPixmap(info.filePath.contains(QLatin1String("mmc1p1")) ? QStringLiteral(":/list/SD-icon")
                                                                              : QStringLiteral(":/list/nand-icon")));
    ui->icon->setVisible(true);
    m_info = info;
}

void VelaListItem::markClicked()
{
    // The button takes its own left press, so the row's mousePressEvent does not also report the
    // tap as opening the book.
    emit selected(m_info, false);
}

void VelaListItem::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    emit selected(m_info, true);
}

VelaListDelegate::VelaListDelegate(QWidget *view)
    : VelaItemDelegate(view)
{
}

QWidget *VelaListDelegate::createItemWidget(QWidget *parent)
{
    auto *item = new VelaListItem(parent);
    connect(item, &VelaListItem::selected, this, &VelaListDelegate::selected);
    return item;
}

void VelaListDelegate::setItemData(QWidget *item, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QVariant v = index.data(Qt::DisplayRole);
    // A value of another type gives an empty record, so the row is still filled and keeps nothing
    // of an earlier book.
    const BookInfo info = v.userType() == qMetaTypeId<BookInfo>() ? v.value<BookInfo>() : BookInfo();
    static_cast<VelaListItem *>(item)->setData(info, option.state & QStyle::State_Selected);
}
