/*
 * Searches a copy of the annotated-book list and shows the matches in pages. The constructor
 * prepares the delegate and the paging, setSearch() fills the model and attaches it, and a tapped
 * row pushes that book's annotation screen.
 */
#include "library/velamarksearch.h"
#include "library/velalistmodel.h"
#include "library/velalocbrowser.h"
#include "library/velamarkitem.h"
#include "ui_velamarksearch.h"
#include "widgets/velaformmanager.h"

VelaMarkSearch::VelaMarkSearch(QWidget *parent)
    : VelaSearchPage(parent)
    , ui(new Ui::VelaMarkSearch)
{
    ui->setupUi(this);
    m_model = new VelaListModel(this);
    m_delegate = new VelaMarkDelegate(ui->list);
    const QSize row = m_delegate->sizeHint(QStyleOptionViewItem(), QModelIndex());
    ui->list->setItemDelegate(m_delegate);
    ui->list->setGridSize(row);
    connect(m_delegate, &VelaMarkDelegate::markSelected, this, &VelaMarkSearch::openBookMark);
    setWidgets(ui->noMatchWidget, ui->list, ui->page, 5);
}

VelaMarkSearch::~VelaMarkSearch()
{
    delete ui;
}

void VelaMarkSearch::setSearch(const VelaListModel *source, const QString &text)
{
    // Detached while the copy is loaded, filtered and searched, so the list meets only the final
    // rows.
    ui->list->setModel(nullptr);
    m_model->loadFrom(source);
    m_model->setFilter(0);
    m_model->search(text);
    ui->list->setModel(m_model);
    showResult(m_model->rowCount());
}

void VelaMarkSearch::openBookMark(const QString &path)
{
    // Without a form manager no screen is created, so none is left without an owner.
    if (formManager())
        formManager()->pushForm(new VelaLocBrowser(path));
}

void VelaMarkSearch::activateForm()
{
    if (VelaFormManager *m = formManager()) {
        m->updateTitle(tr("Search result"));
        hideMenuBar();
    }
}
