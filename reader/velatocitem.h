#ifndef VELATOCITEM_H
#define VELATOCITEM_H

#include "reader/tocmodel.h"
#include "widgets/velaitemdelegate.h"

#include <QIcon>
#include <QWidget>

namespace Ui {
class VelaTOCItem;
}

// One row of the contents: "P." with the entry's page, the fold arrow of
// an entry with sub-entries, and the title, indented and smaller the
// deeper the entry lies.
class VelaTOCItem : public QWidget
{
    Q_OBJECT

public:
    explicit VelaTOCItem(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~VelaTOCItem() override;

    void setInfo(const TOCInfo &info);
    QString location() const { return m_location; }
    int entryIndex() const { return m_index; }

    // Title point size, arrow size and indent for a level.
    static int titlePointSize(int level);
    static int iconSize(int level);
    static int indent(int level);

signals:
    void contentSelected(const QString &url);
    void toggleFolding(int idx);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private slots:
    void foldingClicked();

private:
    Ui::VelaTOCItem *ui;
    QString m_location;
    int m_index = 0;
    QIcon m_folded;
    QIcon m_unfolded;
};

// Draws the contents with one VelaTOCItem and relays its signals.
class VelaTOCDelegate : public VelaItemDelegate
{
    Q_OBJECT

public:
    explicit VelaTOCDelegate(QWidget *view);

    QWidget *createItemWidget(QWidget *parent) override;
    void setItemData(QWidget *item, const QStyleOptionViewItem &option, const QModelIndex &index) override;

signals:
    void contentSelected(const QString &url);
    void toggleFolding(int idx);
};

#endif
