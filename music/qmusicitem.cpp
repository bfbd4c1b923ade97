/*
 * Fills a song row from its record and reports presses on it. The delegate reads the record from
 * the model and hands it to the row widget with its index; a press sends that index back through
 * the delegate's signal of the same name.
 */
#include "music/qmusicitem.h"
#include "ui_qmusicitem.h"

#include <QMouseEvent>

QMusicItem::QMusicItem(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , ui(new Ui::QMusicItem)
{
    ui->setupUi(this);
}

QMusicItem::~QMusicItem()
{
    delete ui;
}

void QMusicItem::setMusicInfo(const QMusicInfo &info, const QModelIndex &index)
{
    ui->ItemName->setText(info.name);
    ui->ItemArtist->setText(QString());
    ui->markLabel->setVisible(info.playing);
    m_path = info.path;
    m_index = index;
}

void QMusicItem::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // Reports the index from the last setMusicInfo() call, so the row must be refilled before it
    // stands for another song.
    emit musicSelected(m_index);
}

QMusicDelegate::QMusicDelegate(QWidget *view)
    : VelaItemDelegate(view)
{
}

QWidget *QMusicDelegate::createItemWidget(QWidget *parent)
{
    auto *item = new QMusicItem(parent);
    connect(item, &QMusicItem::musicSelected, this, &QMusicDelegate::musicSelected);
    return item;
}

void QMusicDelegate::setItemData(QWidget *item, const QStyleOptionViewItem &, const QModelIndex &index)
{
    // An index without a model, or a value that is no QMusicInfo, falls back to a default record
    // instead of leaving the previous song's data in the row.
    const QVariant value = index.model() ? index.model()->data(index, Qt::DisplayRole) : QVariant();
    const QMusicInfo info = value.canConvert<QMusicInfo>() ? value.value<QMusicInfo>() : QMusicInfo();
    if (auto *row = qobject_cast<QMusicItem *>(item))
        row->setMusicInfo(info, index);
}
