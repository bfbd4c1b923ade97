/*
 * Searches a copy of one book's annotations and shows the rows that match. setSearch() fills the
 * private model and the list, and setupDelegate() adds the row drawing; delegate() is null until
 * then. A tapped row travels from the delegate through locSelected to the form manager's openUrl,
 * which is connected in activateForm() and released in deactivateForm().
 */
#include "library/velalocsearch.h"
#include "library/velalocitem.h"
#include "library/velamarkmodel.h"
#include "ui_velalocsearch.h"
#include "widgets/velaformmanager.h"

VelaLocSearch::VelaLocSearch(QWidget *parent)
    : VelaSearchPage(parent)
    , ui(new Ui::VelaLocSearch)
{
    ui->setupUi(this);
    m_model = new VelaMarkModel(this);
    setWidgets(ui->noMatchWidget, ui->list, ui->page, 5);
}

VelaLocSearch::~VelaLocSearch()
{
    delete ui;
}

void VelaLocSearch::setSearch(const VelaMarkModel *source, const QString &text)
{
    // The list lets go of the model while its rows are replaced; the count is read after the
    // search has narrowed them.
    ui->list->setModel(nullptr);
    m_model->loadFrom(source);
    m_model->search(text);
    ui->list->setModel(m_model);
    showResult(m_model->rowCount());
}

void VelaLocSearch::setupDelegate(bool showPage)
{
    m_delegate = new VelaLocDelegate(ui->list);
    const QSize row = m_delegate->sizeHint(QStyleOptionViewItem(), QModelIndex());
    m_delegate->setShowPage(showPage);
    ui->list->setItemDelegate(m_delegate);
    ui->list->setGridSize(row);
    connect(m_delegate, &VelaLocDelegate::locSelected, this, &VelaLocSearch::locSelected);
}

void VelaLocSearch::activateForm()
{
    if (VelaFormManager *m = formManager()) {
        m->updateTitle(tr("Search result"));
        hideMenuBar();
        // A repeated activation must not add a second connection, or one tap would call openUrl
        // twice.
        connect(this, SIGNAL(locSelected(QString,QString)), m, SLOT(openUrl(QString,QString)),
                Qt::UniqueConnection);
    }
}

void VelaLocSearch::deactivateForm()
{
    if (VelaFormManager *m = formManager())
        disconnect(this, SIGNAL(locSelected(QString,QString)), m, SLOT(openUrl(QString,QString)));
}
