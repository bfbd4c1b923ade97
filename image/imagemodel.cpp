/*
 * Fills, sorts and searches a flat list of picture records and makes their thumbnails a page at a
 * time. Two lazily created instances use the class: loadImages() and loadDir() write to the
 * library, search() copies matching records into the other. A scan stores records without
 * thumbnails and ends in reloadFinished(); thumbnailCreation() later adds the pixmaps for one page
 * of rows and ends in loadFinished(). append(), replaceAt(), clear() and unload() send no model
 * signals, so code that changes records through them has to tell the views by other means.
 */
#include "image/imagemodel.h"
#include "image/imagestate.h"
#include "image/picturereader.h"
#include "device/vela.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>

namespace {

int imageInfoType()
{
    // The static registers the type on the first call; later calls return the same id, which
    // fromVariant() compares against.
    static const int id = qRegisterMetaType<QImageInfo>("QImageInfo");
    return id;
}

bool compareByTime(const QImageInfo &a, const QImageInfo &b)
{
    // Oldest first; equal times fall back to the name, so files with one time stamp still get a
    // defined order.
    if (a.lastModified == b.lastModified)
        return a.name < b.name;
    return a.lastModified < b.lastModified;
}

bool compareByPath(const QImageInfo &a, const QImageInfo &b)
{
    // Compares character codes, so case counts: Z.jpg sorts before a.jpg in the same folder.
    return a.path < b.path;
}

bool compareByName(const QImageInfo &a, const QImageInfo &b)
{
    return a.name < b.name;
}

// The picture scaled to fit the thumbnail size, keeping its aspect ratio;
// null when the file does not decode or its header announces more than
// the reading budget. A decoder that can scale while decoding (JPEG, PNG)
// makes the small picture directly.
QImage readThumbnail(const QString &path)
{
    PictureReader reader(path);
    return reader.readFitting(QSize(ImageModel::ThumbnailWidth, ImageModel::ThumbnailHeight),
                              Qt::FastTransformation);
}

} // namespace

QImageInfo QImageInfo::fromVariant(const QVariant &v)
{
    if (v.userType() != imageInfoType())
        return QImageInfo();
    return v.value<QImageInfo>();
}

ImageModel::ImageModel()
{
    imageInfoType();
}

ImageModel::~ImageModel() = default;

ImageModel *ImageModel::getInstance()
{
    // Created on first use and not deleted here, so its pixmaps are not torn down after the
    // application object at exit.
    static ImageModel *instance = new ImageModel;
    return instance;
}

ImageModel *ImageModel::getSearchInstance()
{
    static ImageModel *instance = new ImageModel;
    return instance;
}

QString ImageModel::brokenPicture()
{
    return QStringLiteral(":/VelaImage/res/icon_photo_broken file.png");
}

void ImageModel::loadImages()
{
    QElapsedTimer clock;
    clock.start();
    ImageModel *m = getInstance();
    // loadDir() only appends, so without this a second load would list the pictures twice.
    m->unload();
    loadDir(Vela::imagePath());
    loadDir(Vela::mmcPath());
    m->setLoaded(1);
    emit m->reloadFinished();
    qDebug() << "[QImageShow::openImage] elapsed:" << clock.elapsed() << "ms";
}

void ImageModel::loadDir(const QString &path)
{
    qDebug() << "[ImageModel::loadDir] loadDir, path =" << path;
    // QDir takes an empty path as the current directory, which would then be scanned.
    if (path.isEmpty())
        return;
    const QDir dir(path);
    // Sub-folders first noted, entered after the folder's own pictures.
    // Links to folders are not followed (a link loop would never end).
    QStringList folders;
    const QFileInfoList entries = dir.entryInfoList(QDir::NoDotAndDotDot | QDir::AllDirs | QDir::Readable | QDir::Files,
                                                    QDir::Name | QDir::DirsFirst);
    for (const QFileInfo &fi : entries) {
        if (fi.isDir() && !fi.isSymLink() && fi.fileName() != QLatin1String(".bookidxs"))
            folders << fi.absoluteFilePath();
    }
    // Suffixes match without regard to case, so A.JPG is taken too. The filters also apply to
    // folder names, so a folder called x.png turns up here and is skipped below.
    const QStringList filters{QStringLiteral("*.jpg"), QStringLiteral("*.bmp"), QStringLiteral("*.png")};
    const QFileInfoList images = dir.entryInfoList(
        filters, QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Files | QDir::Dirs, QDir::Name | QDir::DirsFirst);
    ImageModel *m = getInstance();
    for (const QFileInfo &fi : images) {
        if (fi.isDir())
            continue;
        QImageInfo info;
        info.name = fi.completeBaseName();
        info.path = fi.filePath();
        info.lastModified = fi.lastModified();
        info.reserved = 0;
        info.isDir = fi.isDir();
        m->append(info);
        qDebug() << "[ImageModel::loadDir] image.path =" << info.path;
    }
    for (const QString &f : folders)
        loadDir(f);
}

void ImageModel::search(const QString &text)
{
    ImageModel *library = getInstance();
    ImageModel *results = getSearchInstance();
    const int count = library->rowCount();
    // The matches are copies: they bring along thumbnails made so far, but one made later in
    // either instance does not reach the other.
    results->clear();
    for (int row = 0; row < count; ++row)
        results->addIfMatches(library->recordAt(row), text);
}

QModelIndex ImageModel::index(int row, int column, const QModelIndex &) const
{
    return createIndex(row, column);
}

int ImageModel::rowCount(const QModelIndex &) const
{
    return m_records.size();
}

QVariant ImageModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_records.size())
        return QVariant();
    // The whole record travels through DisplayRole, not a string; fromVariant() unpacks it.
    if (role == Qt::DisplayRole)
        return QVariant::fromValue(m_records.at(index.row()));
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
}

bool ImageModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_records.size() || role != Qt::EditRole)
        return false;
    // A variant of another type is not refused: fromVariant() turns it into a default record,
    // which replaces the row.
    m_records[index.row()] = QImageInfo::fromVariant(value);
    emit dataChanged(index, index);
    return true;
}

int ImageModel::getIndexByPath(const QString &path) const
{
    qDebug() << "[ImageModel::getIndexByPath] path:" << path;
    for (int row = 0; row < m_records.size(); ++row) {
        qDebug() << "[ImageModel::getIndexByPath] image:" << m_records.at(row).path;
        if (m_records.at(row).path.compare(path, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

QString ImageModel::getPath(int row) const
{
    return row >= 0 && row < m_records.size() ? m_records.at(row).path : QString();
}

QImageInfo ImageModel::recordAt(int row) const
{
    return row >= 0 && row < m_records.size() ? m_records.at(row) : QImageInfo();
}

void ImageModel::sortByType(int sortType)
{
    if (sortType == 0)
        std::sort(m_records.begin(), m_records.end(), compareByTime);
    else if (sortType == 1)
        std::sort(m_records.begin(), m_records.end(), compareByPath);
    else
        std::sort(m_records.begin(), m_records.end(), compareByName);
    // Sent before layoutChanged(): QImageBrowser runs its busy pop-up from this signal, so views
    // hear of the new layout once that call has returned.
    if (ImageState::onFocus)
        emit sortChanged();
    emit layoutChanged();
}

void ImageModel::replaceAt(int row, const QImageInfo &info)
{
    if (row >= 0 && row < m_records.size())
        m_records[row] = info;
}

void ImageModel::append(const QImageInfo &info)
{
    m_records.append(info);
}

void ImageModel::addIfMatches(const QImageInfo &info, const QString &text)
{
    if (info.name.contains(text, Qt::CaseInsensitive))
        m_records.append(info);
}

void ImageModel::clear()
{
    m_records.clear();
}

void ImageModel::unload()
{
    m_records.clear();
    m_loaded = 0;
}

void ImageModel::thumbnailCreation(int topIndex, bool fourRows)
{
    qDebug() << "[ImageModel::thumbnailCreation]  topIndex =" << topIndex;
    QPixmap broken(brokenPicture());
    if (broken.isNull()) {
        // Without the picture bundle: a plain grey area, still never null,
        // so the file is not tried again.
        broken = QPixmap(ThumbnailWidth, ThumbnailHeight);
        broken.fill(Qt::lightGray);
    }
    // With 10 rows and four to a page, topIndex 4 leaves 6, more than 3, so rows 4 to 7 are done;
    // topIndex 8 leaves 2, so rows 8 and 9. A topIndex past the end gives a negative batch and the
    // loop does not run.
    const int remainder = rowCount() - topIndex;
    const int page = fourRows ? 4 : 6;
    const int batch = remainder > page - 1 ? page : remainder;
    qDebug() << "[ImageModel::thumbnailCreation]  maxNumber =" << batch;
    for (int row = topIndex; row < topIndex + batch; ++row) {
        if (row < 0 || row >= rowCount())
            continue;
        const QString path = getPath(row);
        qDebug() << "[ImageModel::thumbnailCreation]  path =" << path;
        QImageInfo info = QImageInfo::fromVariant(data(index(row, 0), Qt::DisplayRole));
        // A thumbnail made earlier, the broken picture included, is kept, so returning to a page
        // decodes nothing again.
        if (!info.thumbnail.isNull())
            continue;
        const QImage picture = readThumbnail(path);
        info.thumbnail = picture.isNull() ? broken : QPixmap::fromImage(picture);
        // info is a copy of the record, so the pixmap has to be written back.
        replaceAt(row, info);
    }
    // Reached even when no thumbnail was missing, since the busy pop-up waits for loadFinished()
    // to close. The flag is set first, so slots already see it.
    ImageState::thumbnailReady = true;
    emit loadFinished();
}
