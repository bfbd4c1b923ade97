#ifndef VELAREADER_H
#define VELAREADER_H

#include "widgets/velaform.h"

class QLabel;
class VelaMarkModel;

// The reading screen.
class VelaReader : public VelaForm
{
    Q_OBJECT

public:
    explicit VelaReader(QWidget *parent = nullptr);

    VelaMarkModel *markModel;

    void openUrl(const QString &path, const QString &bookmark);
    void closeDoc();
    void setMediaRemoved();
    void handleFileChange(bool state);
    QString currentPath() const { return m_path; }
    void activateForm() override;

signals:
    void readingFinished(const QString &path);

private:
    QLabel *m_label;
    QString m_path;
    bool m_mediaRemoved = false;
};

#endif
