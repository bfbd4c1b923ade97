#ifndef VELASEARCHITEM_H
#define VELASEARCHITEM_H

#include "reader/searchmodel.h"
#include "widgets/velaitemdelegate.h"

#include <QWidget>

namespace Ui {
class VelaSearchItem;
}

// One row of the search results: "Page" with the hit's page and, under
// it, the excerpt with the hit marked.
class VelaSearchItem : public QWidget
{
    Q_OBJECT

public:
    explicit VelaSearchItem(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~VelaSearchItem() override;

    void setInfo(const SearchInfo &info);
    QString location() const { return m_location; }
    QString pageText() const;
    QString excerpt() const;

signals:
    void itemSelected(const QString &url);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    Ui::VelaSearchItem *ui;
    QString m_location;
};

// Draws the search results with one VelaSearchItem and relays a chosen row.
class VelaSearchDelegate : public VelaItemDelegate
{
    Q_OBJECT

public:
    explicit VelaSearchDelegate(QWidget *view);

    QWidget *createItemWidget(QWidget *parent) override;
    void setItemData(QWidget *item, const QStyleOptionViewItem &option, const QModelIndex &index) override;

signals:
    void itemSelected(const QString &url);
};

#endif
