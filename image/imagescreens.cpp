#include "image/imagescreens.h"
#include "device/vela.h"
#include "device/velafilescan.h"
#include "widgets/velaformmanager.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

ImageModel *ImageModel::getInstance()
{
    static ImageModel *instance = new ImageModel;
    return instance;
}

void ImageModel::loadImages()
{
    ImageModel *m = getInstance();
    const QStringList images = velaFindFiles({Vela::imagePath(), Vela::mmcState() ? Vela::mmcPath() : QString()},
                                             {"*.jpg", "*.jpeg", "*.png", "*.bmp", "*.gif"});
    m->beginResetModel();
    m->m_images = images;
    m->endResetModel();
}

int ImageModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_images.size();
}

QVariant ImageModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_images.size() || role != Qt::DisplayRole)
        return QVariant();
    return m_images.at(index.row());
}

QImageBrowser::QImageBrowser(QWidget *parent)
    : VelaForm(parent)
{
    // The picture list fills the library when it is made.
    ImageModel::loadImages();
}

void QImageBrowser::activateForm()
{
    if (formManager())
        formManager()->updateTitle(tr("Pictures"));
}

void QImageBrowser::handleMmcChanged(bool)
{
}

void QImageBrowser::handleUsbMountStateChanged(bool)
{
}

QImageShow::QImageShow(const QString &path, int, bool, QWidget *parent, ImageModel *)
    : VelaForm(parent)
    , m_path(path)
{
}

void QImageShow::activateForm()
{
    if (formManager())
        formManager()->updateTitle(QFileInfo(m_path).fileName());
}

void QImageShow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    QImageReader reader(m_path);
    reader.setScaledSize(reader.size().scaled(size(), Qt::KeepAspectRatio));
    const QImage img = reader.read();
    if (!img.isNull())
        p.drawImage((width() - img.width()) / 2, (height() - img.height()) / 2, img);
}
