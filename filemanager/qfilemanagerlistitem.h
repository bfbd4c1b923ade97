#ifndef QFILEMANAGERLISTITEM_H
#define QFILEMANAGERLISTITEM_H

#include "widgets/velaitemdelegate.h"

#include <QFileIconProvider>
#include <QModelIndex>
#include <QWidget>

namespace Ui {
class QFilemanagerListItem;
}
class QFilemanagerListWidget;

// Pictures of the file list: folders, documents, images and songs get
// their own; any other file the platform's default.
class QFilemanagerIconProvider : public QFileIconProvider
{
public:
    QFilemanagerIconProvider();
    ~QFilemanagerIconProvider() override;

    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override;
    // The picture's resource path for an entry; empty for the default.
    static QString pictureFor(const QFileInfo &info);
};

// One row of the file list: the mode's check box or radio button, the
// entry's icon, its name and its size.
class QFilemanagerListItem : public QWidget
{
    Q_OBJECT

public:
    explicit QFilemanagerListItem(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~QFilemanagerListItem() override;

    // The list whose modes, marks and rename choice the row shows.
    void setListWidget(QFilemanagerListWidget *list) { m_list = list; }
    void setModelIndex(const QModelIndex &index);

    Ui::QFilemanagerListItem *form() const { return ui; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    Ui::QFilemanagerListItem *ui;
    QFilemanagerListWidget *m_list = nullptr;
};

class QFilemanagerListDelegate : public VelaItemDelegate
{
    Q_OBJECT

public:
    explicit QFilemanagerListDelegate(QWidget *view, QFilemanagerListWidget *list = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createItemWidget(QWidget *parent) override;
    void setItemData(QWidget *item, const QStyleOptionViewItem &option, const QModelIndex &index) override;

private:
    QFilemanagerListWidget *m_list;
};

#endif
