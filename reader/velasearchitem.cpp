/*
 * Shows one search hit as a row and reports a press on it. The delegate reads a SearchInfo from
 * the model and passes it to the row's setInfo, which fills the labels and keeps the hit's
 * location. A press emits that location, and the delegate relays it as its own signal.
 */
#include "reader/velasearchitem.h"
#include "ui_velasearchitem.h"

#include <QMouseEvent>

VelaSearchItem::VelaSearchItem(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f)
    , ui(new Ui::VelaSearchItem)
{
    ui->setupUi(this);
    // The excerpt is the only rich text: the view escaped the book's own
    // text and framed the hit in markup.
    ui->text->setTextFormat(Qt::RichText);
    ui->page->setTextFormat(Qt::PlainText);
}

VelaSearchItem::~VelaSearchItem()
{
    delete ui;
}

void VelaSearchItem::setInfo(const SearchInfo &info)
{
    // info.page counts from 0 and the label from 1: page 11 reads "12".
    ui->page->setText(QString::number(info.page + 1));
    ui->text->setText(info.text);
    m_location = info.location;
}

QString VelaSearchItem::pageText() const
{
    return ui->page->text();
}

QString VelaSearchItem::excerpt() const
{
    return ui->text->text();
}

void VelaSearchItem::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    emit itemSelected(m_location);
}

VelaSearchDelegate::VelaSearchDelegate(QWidget *view)
    : VelaItemDelegate(view)
{
}

QWidget *VelaSearchDelegate::createItemWidget(QWidget *parent)
{
    auto *item = new VelaSearchItem(parent);
    connect(item, &VelaSearchItem::itemSelected, this, &VelaSearchDelegate::itemSelected);
    return item;
}

void VelaSearchDelegate::setItemData(QWidget *item, const QStyleOptionViewItem &, const QModelIndex &index)
{
    const QVariant v = index.model() ? index.data(Qt::DisplayRole) : QVariant();
    // An index without a model, or a value of another type, gives a default SearchInfo, which
    // replaces what the row showed before.
    const SearchInfo info = v.userType() == SearchModel::searchInfoType() ? v.value<SearchInfo>() : SearchInfo();
    static_cast<VelaSearchItem *>(item)->setInfo(info);
}
