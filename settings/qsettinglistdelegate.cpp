#include "settings/qsettinglistdelegate.h"
#include "ui_qsettinglistitem.h"

#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

QSettingListDelegate::QSettingListDelegate(QObject *parent)
    : QItemDelegate(parent)
{
}

QSettingListDelegate::Look QSettingListDelegate::look(const QStyleOptionViewItem &option) const
{
    if (m_grayed)
        return Grayed;
    if ((option.state & QStyle::State_Selected) && m_showSelection)
        return Selected;
    return Plain;
}

void QSettingListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    QWidget row;
    // The row form's own background (and the chosen row's black) is its
    // style sheet's.
    row.setAttribute(Qt::WA_StyledBackground, true);
    Ui::QSettingListItem form;
    form.setupUi(&row);
    switch (look(option)) {
    case Grayed:
        form.ItemName->setText(QStringLiteral("<font color=\"gray\"> <b>%1</b></font>").arg(text.toHtmlEscaped()));
        break;
    case Selected:
        row.setStyleSheet(QStringLiteral("background-color: black"));
        // The form's own sheet was applied when it was built; apply the
        // new one now, the row is painted before any event is handled.
        row.style()->unpolish(&row);
        row.style()->polish(&row);
        form.ItemName->setText(QStringLiteral("<font color=\"white\"> <b>%1</b></font>").arg(text.toHtmlEscaped()));
        break;
    case Plain:
        form.ItemName->setTextFormat(Qt::PlainText);
        form.ItemName->setText(text);
        break;
    }
    row.layout()->activate();
    const QPixmap picture = row.grab();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawPixmap(QRectF(option.rect), picture, QRectF(picture.rect()));
    painter->restore();
}

QSize QSettingListDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(600, m_rowHeight);
}
