#ifndef VELAITEMDELEGATE_H
#define VELAITEMDELEGATE_H

#include <QAbstractItemDelegate>
#include <QPen>

// Base of every list-row delegate. A row is designed as an ordinary widget;
// the delegate keeps one hidden row widget, fills it for the row at hand,
// renders it into a pixmap and draws that. A pen press on a row is replayed
// onto the row widget's child under the pen, so the row's own buttons work.
class VelaItemDelegate : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    // view: the list view; also the delegate's parent.
    explicit VelaItemDelegate(QWidget *view);
    ~VelaItemDelegate() override;

    // The row widget, made on first use.
    QWidget *itemWidget();
    QWidget *view() const { return m_view; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Builds the row widget (parent: null).
    virtual QWidget *createItemWidget(QWidget *parent) = 0;
    // Fills the row widget with the data of one row.
    virtual void setItemData(QWidget *item, const QStyleOptionViewItem &option, const QModelIndex &index) = 0;

private:
    QWidget *m_view;
    QWidget *m_itemWidget = nullptr;
    QPen m_outline;
};

#endif
