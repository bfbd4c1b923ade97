#ifndef QMUSICITEM_H
#define QMUSICITEM_H

#include "music/qmusicmodel.h"
#include "widgets/velaitemdelegate.h"

#include <QModelIndex>
#include <QWidget>

namespace Ui { class QMusicItem; }

// One song row: the name, an empty second line and the playing picture.
class QMusicItem : public QWidget
{
    Q_OBJECT

public:
    explicit QMusicItem(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~QMusicItem() override;

    void setMusicInfo(const QMusicInfo &info, const QModelIndex &index);
    QString path() const { return m_path; }

signals:
    void musicSelected(const QModelIndex &index);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    Ui::QMusicItem *ui;
    QString m_path;
    QModelIndex m_index;
};

// Draws song rows with one QMusicItem and reports the pressed row.
class QMusicDelegate : public VelaItemDelegate
{
    Q_OBJECT

public:
    explicit QMusicDelegate(QWidget *view);

    QWidget *createItemWidget(QWidget *parent) override;
    void setItemData(QWidget *item, const QStyleOptionViewItem &option, const QModelIndex &index) override;

signals:
    void musicSelected(const QModelIndex &index);
};

#endif
