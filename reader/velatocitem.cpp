/*
 * Shows one contents entry as a row and tells a press on the row from a press on its fold arrow.
 * The delegate feeds the row a TOCInfo through setInfo, which also keeps the location and index
 * that the two signals carry. The delegate relays both signals.
 */
#include "reader/velatocitem.h"
#include "ui_velatocitem.h"

#include <QMouseEvent>
#include <QSpacerItem>

VelaTOCItem::VelaTOCItem(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f)
    , ui(new Ui::VelaTOCItem)
    , m_folded(QPixmap(QStringLiteral(":/reader/scroll-right")))
    , m_unfolded(QPixmap(QStringLiteral(":/reader/scroll-down")))
{
    ui->setupUi(this);
    ui->page->setTextFormat(Qt::PlainText);
    // Without this, a title that looks like markup would be rendered as rich text.
    ui->title->setTextFormat(Qt::PlainText);
    connect(ui->folding, &QPushButton::clicked, this, &VelaTOCItem::foldingClicked);
}

VelaTOCItem::~VelaTOCItem()
{
    delete ui;
}

int VelaTOCItem::titlePointSize(int level)
{
    // Levels 0 to 3 give 28, 24, 20 and 16; deeper ones stay at 16.
    return qMax(16, 28 - 4 * level);
}

// From level 9 on the formula leaves nothing; the arrow keeps a pixel.
int VelaTOCItem::iconSize(int level)
{
    return qMax(1, 27 - 3 * level);
}

int VelaTOCItem::indent(int level)
{
    // Level 0 would come out at -14 and is held at 0; levels 1 and 2 give 10 and 34.
    return qMax(0, 24 * level - 14);
}

void VelaTOCItem::setInfo(const TOCInfo &info)
{
    ui->page->setText(tr("P.") + QString::number(info.page));
    QFont font = ui->title->font();
    font.setPointSize(titlePointSize(info.level));
    ui->title->setFont(font);
    ui->title->setText(info.title);
    m_location = info.location;
    m_index = info.index;
    if (info.childCount <= 0)
        ui->folding->setIcon(QIcon());
    else
        ui->folding->setIcon(info.unfolded ? m_unfolded : m_folded);
    const int icon = iconSize(info.level);
    ui->folding->setIconSize(QSize(icon, icon));
    ui->indent->changeSize(indent(info.level), ui->indent->sizeHint().height(), QSizePolicy::Minimum,
                           QSizePolicy::Minimum);
    // Changing a spacer's size does not update the layout by itself; without this the old indent
    // could stay.
    ui->horizontalLayout_2->invalidate();
}

void VelaTOCItem::foldingClicked()
{
    // Sends the entry's index from its TOCInfo, not its row on the screen.
    emit toggleFolding(m_index);
}

void VelaTOCItem::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    emit contentSelected(m_location);
}

VelaTOCDelegate::VelaTOCDelegate(QWidget *view)
    : VelaItemDelegate(view)
{
}

QWidget *VelaTOCDelegate::createItemWidget(QWidget *parent)
{
    auto *item = new VelaTOCItem(parent);
    connect(item, &VelaTOCItem::contentSelected, this, &VelaTOCDelegate::contentSelected);
    connect(item, &VelaTOCItem::toggleFolding, this, &VelaTOCDelegate::toggleFolding);
    return item;
}

void VelaTOCDelegate::setItemData(QWidget *item, const QStyleOptionViewItem &, const QModelIndex &index)
{
    const QVariant v = index.model() ? index.data(Qt::DisplayRole) : QVariant();
    // A missing or foreign value becomes a default TOCInfo, so no earlier entry's data stays in
    // the row.
    const TOCInfo info = v.userType() == TOCModel::tocInfoType() ? v.value<TOCInfo>() : TOCInfo();
    static_cast<VelaTOCItem *>(item)->setInfo(info);
}
