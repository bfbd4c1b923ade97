#include "reader/velareader.h"
#include "library/velamarkmodel.h"
#include "widgets/velaformmanager.h"

#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

VelaReader::VelaReader(QWidget *parent)
    : VelaForm(parent)
    , markModel(new VelaMarkModel(this))
    , m_label(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    m_label->setWordWrap(true);
    layout->addWidget(m_label, 0, Qt::AlignCenter);
}

void VelaReader::openUrl(const QString &path, const QString &)
{
    if (path.isEmpty())
        return;
    m_path = path;
    m_label->setText(QFileInfo(path).fileName());
    emit readingFinished(path);
}

void VelaReader::closeDoc()
{
    m_path.clear();
    m_label->clear();
    m_mediaRemoved = false;
}

void VelaReader::setMediaRemoved()
{
    m_mediaRemoved = true;
}

void VelaReader::handleFileChange(bool)
{
    if (!m_path.isEmpty() && !QFileInfo::exists(m_path)) {
        QTimer::singleShot(0, this, [this] {
            closeDoc();
            closeForm();
        });
    }
}

void VelaReader::activateForm()
{
    if (formManager())
        formManager()->updateTitle(QFileInfo(m_path).completeBaseName());
}
