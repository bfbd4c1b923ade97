/*
 * Runs a title search on a private copy of the library and shows the hits. setSearch loads the
 * copy, narrows it and hands the row count to showResult; taps then go to the form manager, as a
 * book to open or as a new mark list form. The library's own rows, filter and order stay
 * untouched.
 */
#include "library/velalistsearch.h"
#include "library/velalistitem.h"
#include "library/velalistmodel.h"
#include "library/velalocbrowser.h"
#include "ui_velalistsearch.h"
#include "widgets/velaformmanager.h"

VelaListSearch::VelaListSearch(QWidget *parent)
    : VelaSearchPage(parent)
    , ui(new Ui::VelaListSearch)
{
    ui->setupUi(this);
    m_model = new VelaListModel(this);
    m_delegate = new VelaListDelegate(ui->list);
    const QSize row = m_delegate->sizeHint(QStyleOptionViewItem(), QModelIndex());
    ui->list->setItemDelegate(m_delegate);
    ui->list->setGridSize(row);
    connect(m_delegate, &VelaListDelegate::selected, this, &VelaListSearch::handleSelected);
    setWidgets(ui->noMatchWidget, ui->list, ui->page, 8);
}

VelaListSearch::~VelaListSearch()
{
    delete ui;
}

void VelaListSearch::setSearch(const VelaListModel *library, const QString &text)
{
    // The view lets go of the model while its rows change twice. loadFrom rebuilds the rows first,
    // so a new search does not just narrow the last result.
    ui->list->setModel(nullptr);
    m_model->loadFrom(library);
    m_model->search(text);
    ui->list->setModel(m_model);
    showResult(m_model->rowCount());
}

void VelaListSearch::handleSelected(const BookInfo &info, bool isBook)
{
    if (isBook)
        emit bookSelected(info.filePath);
    else
        openBookMarkList(info.filePath);
}

void VelaListSearch::openBookMarkList(const QString &path)
{
    if (formManager())
        formManager()->pushForm(new VelaLocBrowser(path));
}

void VelaListSearch::activateForm()
{
    if (VelaFormManager *m = formManager()) {
        m->updateTitle(tr("Search result"));
        hideMenuBar();
        // Unique, so activating the form twice does not open a tapped book twice; deactivateForm
        // names the same signatures to undo it.
        connect(this, SIGNAL(bookSelected(QString)), m, SLOT(openUrl(QString)), Qt::UniqueConnection);
    }
}

void VelaListSearch::deactivateForm()
{
    if (VelaFormManager *m = formManager())
        disconnect(this, SIGNAL(bookSelected(QString)), m, SLOT(openUrl(QString)));
}
