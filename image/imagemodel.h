#ifndef IMAGEMODEL_H
#define IMAGEMODEL_H

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QPixmap>
#include <QString>
#include <QStringListModel>

// One picture of the image library.
struct QImageInfo
{
    QPixmap thumbnail;      // null until the thumbnail is made
    QString name;           // file name without its last suffix
    QString path;           // the file's path as listed
    QDateTime lastModified;
    int reserved = 0;
    bool isDir = false;

    // The record a variant holds; a default record for any other variant.
    static QImageInfo fromVariant(const QVariant &v);
};
Q_DECLARE_METATYPE(QImageInfo)

// The image library (JPEG, BMP and PNG files of the image folder and the
// memory card) and, in a second instance, the results of a search in it.
class ImageModel : public QStringListModel
{
    Q_OBJECT

public:
    ~ImageModel() override;

    static ImageModel *getInstance();
    static ImageModel *getSearchInstance();
    // Refills the library instance; emits reloadFinished() on it.
    static void loadImages();
    // Appends the pictures of one folder tree to the library instance.
    static void loadDir(const QString &path);
    // Refills the search instance with the library's records whose name
    // contains the text (case ignored).
    static void search(const QString &text);

    QModelIndex index(int row, int column = 0, const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    int getIndexByPath(const QString &path) const;
    QString getPath(int row) const;
    QImageInfo recordAt(int row) const;
    // 0 by time, 1 by path, any other value by name.
    void sortByType(int sortType);
    void replaceAt(int row, const QImageInfo &info);
    void append(const QImageInfo &info);
    void addIfMatches(const QImageInfo &info, const QString &text);
    void clear();
    void unload();
    void setLoaded(int loaded) { m_loaded = loaded; }
    int isLoaded() const { return m_loaded; }

    // Thumbnail size and the picture of a file that does not decode.
    static const int ThumbnailWidth = 130;
    static const int ThumbnailHeight = 100;
    static QString brokenPicture();

public slots:
    // Makes the missing thumbnails of a page from topIndex on: four rows
    // (fourRows) or six; then sets thumbnailReady and emits loadFinished().
    void thumbnailCreation(int topIndex, bool fourRows);

signals:
    void reloadFinished();
    void loadFinished();
    void sortChanged();

private:
    ImageModel();
    QList<QImageInfo> m_records;
    int m_loaded = 0;
};

#endif
