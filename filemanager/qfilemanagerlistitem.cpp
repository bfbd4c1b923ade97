/*
 * Turns an entry of the directory model into the content of a list row. The delegate creates a row
 * widget, ties it to the list and fills it through setModelIndex. The row stores no marks: modes,
 * check states and the rename choice are read from the list at each fill, so a change shows only
 * after the row is filled again.
 */
#include "filemanager/qfilemanagerlistitem.h"
#include "filemanager/qfilemanagerlistwidget.h"
#include "filemanager/velasearchfilelistwidget.h"
#include "ui_QFilemanagerListItem.h"

#include <QDirModel>
#include <QMouseEvent>

QFilemanagerIconProvider::QFilemanagerIconProvider() = default;
QFilemanagerIconProvider::~QFilemanagerIconProvider() = default;

QString QFilemanagerIconProvider::pictureFor(const QFileInfo &info)
{
    // Folders are tested before the suffix, so a folder named "scans.pdf" still gets the folder
    // picture.
    if (info.isDir())
        return QStringLiteral(":/VelaFilemanager/res/btn_folder_icon.png");
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // "Song.MP3" gives "mp3"; a name without a dot gives an empty suffix, which matches none of
    // the groups below.
    const QString suffix = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    static const QStringList documents = {"pdf", "txt", "epub", "doc", "htm", "fb2", "xls", "ppt", "html"};
    static const QStringList images = {"jpg", "gif", "bmp", "png"};
    if (documents.contains(suffix))
        return QStringLiteral(":/VelaFilemanager/res/btn_doc_icon.png");
    if (images.contains(suffix))
        return QStringLiteral(":/VelaFilemanager/res/btn_image_icon.png");
    if (suffix == QLatin1String("mp3"))
        return QStringLiteral(":/VelaFilemanager/res/btn_music_icon.png");
    return QString();
}

QIcon QFilemanagerIconProvider::icon(const QFileInfo &info) const
{
    const QString picture = pictureFor(info);
    if (picture.isEmpty())
        return QFileIconProvider::icon(info);
    return QIcon(QPixmap(picture));
}

QFilemanagerListItem::QFilemanagerListItem(QWidget *parent, Qt::WindowFlags f)
    : QWidget(parent, f)
    , ui(new Ui::QFilemanagerListItem)
{
    ui->setupUi(this);
    ui->ItemName->setElideMode(Qt::ElideMiddle);
    // The name takes the row's free room whatever its text: the row widget
    // is never shown, so its layout does not follow text changes.
    ui->horizontalLayout->setStretchFactor(ui->ItemName, 1);
    // Names come from the card: never read as markup.
    ui->ItemName->setTextFormat(Qt::PlainText);
    ui->ItemSize->setTextFormat(Qt::PlainText);
}

QFilemanagerListItem::~QFilemanagerListItem()
{
    delete ui;
}

void QFilemanagerListItem::setModelIndex(const QModelIndex &index)
{
    const QString name = index.data(Qt::DisplayRole).toString();
    QFont font(QStringLiteral("DejaVu Sans"), 16, QFont::Normal, false);
    ui->ItemName->setFont(font);
    // With another model, or none, the cast gives null: the entry is then shown as a file of size
    // 0.
    const auto *model = qobject_cast<const QDirModel *>(index.model());
    const bool dir = model && model->isDir(index);
    if (dir) {
        // The brackets are for display only; the model's file name stays as it is.
        ui->ItemName->setText(QLatin1Char('[') + name + QLatin1Char(']'));
        ui->ItemSize->setText(QString());
    } else {
        ui->ItemName->setText(name);
        // Worded as the file search words it, in the program's language
        // (the directory model words it in the system's).
        ui->ItemSize->setText(VelaSearchFileListItem::sizeText(model ? model->fileInfo(index).size() : 0));
    }
    // Without a list all modes count as off, and the boxes and the radio button are hidden and
    // cleared.
    const bool deleteMode = m_list && m_list->isDeleteMode();
    const bool renameMode = m_list && m_list->isRenameMode();
    const bool copyMode = m_list && m_list->isCopyMode();
    ui->delCheckBox->setVisible(deleteMode);
    ui->renameRadioButton->setVisible(renameMode);
    ui->delCheckBox->setChecked(m_list && m_list->deleteCheckState(index).toInt() == Qt::Checked);
    // The validity test matters: while nothing is chosen renameIndex() is invalid, and two invalid
    // indexes compare equal.
    ui->renameRadioButton->setChecked(m_list && index.isValid() && index == m_list->renameIndex());
    ui->copyCheckBox->setVisible(copyMode);
    ui->copyCheckBox->setChecked(m_list && m_list->copyCheckState(index).toInt() == Qt::Checked);
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    ui->fileIconLabel->setPixmap(icon.pixmap(QSize(49, 49), QIcon::Normal, QIcon::Off));
}

void QFilemanagerListItem::mousePressEvent(QMouseEvent *event)
{
    qDebug("[File Manager] QFilemanagerListItem, mousePressEvent!!!!");
    // Accepting the press keeps it from going on to the parent widget.
    event->accept();
}

QFilemanagerListDelegate::QFilemanagerListDelegate(QWidget *view, QFilemanagerListWidget *list)
    : VelaItemDelegate(view)
    , m_list(list)
{
}

QSize QFilemanagerListDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The list takes its grid size from here and divides its height by these 80 pixels to get the
    // rows of a page.
    return QSize(580, 80);
}

QWidget *QFilemanagerListDelegate::createItemWidget(QWidget *)
{
    // A row widget of its own, never shown: it is only rendered into the
    // rows' pictures.
    auto *item = new QFilemanagerListItem(nullptr);
    // Must come before the row is first filled, or the fill would see no modes or marks.
    item->setListWidget(m_list);
    return item;
}

void QFilemanagerListDelegate::setItemData(QWidget *item, const QStyleOptionViewItem &, const QModelIndex &index)
{
    if (auto *row = qobject_cast<QFilemanagerListItem *>(item))
        row->setModelIndex(index);
}
