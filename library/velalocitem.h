#ifndef VELALOCITEM_H
#define VELALOCITEM_H

#include "library/bookinfo.h"
#include "library/velapagedlist.h"
#include "widgets/velaitemdelegate.h"

#include <QWidget>

class VelaMarkModel;
class VelaListView;

namespace Ui {
class VelaLocItem;
}

// One annotation row: its place in the book, its kind and its text.
class VelaLocItem : public QWidget
{
    Q_OBJECT

public:
    explicit VelaLocItem(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~VelaLocItem() override;

    // showPage: the page number, else the position in per cent.
    void setData(const BookLocation &loc, bool showPage);
    QString positionText() const;
    QString contentText() const;

signals:
    void locSelected(const QString &url, const QString &path);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    Ui::VelaLocItem *ui;
    QString m_url;
    QString m_path;
};

// Draws annotation rows with a VelaLocItem and relays their taps.
class VelaLocDelegate : public VelaItemDelegate
{
    Q_OBJECT

public:
    explicit VelaLocDelegate(QWidget *view);

    void setShowPage(bool on) { m_showPage = on; }
    bool showPage() const { return m_showPage; }
    QWidget *createItemWidget(QWidget *parent) override;
    void setItemData(QWidget *item, const QStyleOptionViewItem &option, const QModelIndex &index) override;

signals:
    void locSelected(const QString &url, const QString &path);

private:
    bool m_showPage = true;
};

// The paged annotation list of one book. It owns the book's annotation
// model.
class VelaLocWidget : public VelaPagedList
{
    Q_OBJECT

public:
    explicit VelaLocWidget(QWidget *parent = nullptr);

    VelaMarkModel *model() const { return m_model; }
    VelaLocDelegate *delegate() const { return m_delegate; }
    // Builds the view; once, after the model's first load.
    void init(bool showPage);

signals:
    void locSelected(const QString &url, const QString &path);

public slots:
    void sortSelected(int sortType);
    void resetModel();

private:
    VelaMarkModel *m_model;
    VelaListView *m_listView = nullptr;
    VelaLocDelegate *m_delegate = nullptr;
};

#endif
