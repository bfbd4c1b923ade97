#ifndef IMAGESCREENS_H
#define IMAGESCREENS_H

#include "widgets/velaform.h"

#include <QAbstractListModel>
#include <QStringList>

// The image library: every image of the image folder and the memory card.
class ImageModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static ImageModel *getInstance();
    static void loadImages();
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    ImageModel() = default;
    QStringList m_images;
};

// The image screen.
class QImageBrowser : public VelaForm
{
    Q_OBJECT

public:
    explicit QImageBrowser(QWidget *parent = nullptr);
    void activateForm() override;

public slots:
    void handleMmcChanged(bool inserted);
    void handleUsbMountStateChanged(bool mounted);
};

// The image viewer.
class QImageShow : public VelaForm
{
    Q_OBJECT

public:
    QImageShow(const QString &path, int index, bool slideshow, QWidget *parent, ImageModel *model);
    QString path() const { return m_path; }
    void activateForm() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
};

#endif
