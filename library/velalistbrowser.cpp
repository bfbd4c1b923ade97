#include "library/velalistbrowser.h"
#include "library/velalistmodel.h"
#include "device/vela.h"
#include "widgets/velaformmanager.h"

#include <QLabel>
#include <QSettings>
#include <QVBoxLayout>

VelaListBrowser::VelaListBrowser(QWidget *parent)
    : VelaForm(parent)
    , m_model(new VelaListModel(this))
    , m_label(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label, 0, Qt::AlignCenter);
}

void VelaListBrowser::load(const QString &path)
{
    m_model->load(path);
    m_label->setText(tr("%n book(s)", nullptr, m_model->rowCount()));
}

void VelaListBrowser::activateForm()
{
    if (formManager())
        formManager()->updateTitle(tr("Library"));
    connect(this, SIGNAL(bookSelected(QString,QString)), formManager(), SLOT(openUrl(QString,QString)),
            Qt::UniqueConnection);
    updateContinueWidget();
}

void VelaListBrowser::deactivateForm()
{
    if (formManager())
        disconnect(this, SIGNAL(bookSelected(QString,QString)), formManager(), SLOT(openUrl(QString,QString)));
}

void VelaListBrowser::updateContinueWidget()
{
    emit continueBookUpdate(m_current.isEmpty() ? nullptr : m_model->findBook(m_current));
}

void VelaListBrowser::restoreLastView()
{
    const QString last = Vela::settings()->value(QStringLiteral("book/lastView")).toString();
    if (!last.isEmpty() && m_model->findBook(last)) {
        m_current = last;
        updateContinueWidget();
    }
}

void VelaListBrowser::setCurrentBook(const QString &path)
{
    m_current = path;
    Vela::settings()->setValue(QStringLiteral("book/lastView"), path);
    updateContinueWidget();
}
