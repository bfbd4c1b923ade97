#ifndef QSETTINGLISTDELEGATE_H
#define QSETTINGLISTDELEGATE_H

#include <QItemDelegate>

// The row painter of every settings list: each row is the picture of a
// "QSettingListItem" row form, drawn scaled into the row; the chosen row
// white on black, or every row gray while the list is grayed.
class QSettingListDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit QSettingListDelegate(QObject *parent = nullptr);

    void setGrayed(bool on) { m_grayed = on; }
    bool isGrayed() const { return m_grayed; }
    void setRowHeight(int h) { m_rowHeight = h; }
    int rowHeight() const { return m_rowHeight; }
    void setShowSelection(bool on) { m_showSelection = on; }
    bool showSelection() const { return m_showSelection; }

    // The row label's text for a row: plain, white bold on black (selected)
    // or gray bold (grayed).
    enum Look { Plain, Selected, Grayed };
    Look look(const QStyleOptionViewItem &option) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    bool m_grayed = false;
    bool m_showSelection = false;
    int m_rowHeight = 84;
};

#endif
