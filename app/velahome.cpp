/*
 * Fills the home screen from one static table and turns taps into signals. Page p shows six rows
 * from row p * 3, so neighbouring pages share three rows, and the count setters store a number and
 * rewrite the texts of the current page. Each button's id in the group is its row's command, which
 * goes out through handleButtons. A tap on the continue-reading panel emits bookSelected, which is
 * connected to the form manager only between activateForm and deactivateForm.
 */
#include "app/velahome.h"
#include "ui_velahome.h"
#include "widgets/velaformmanager.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QMouseEvent>

// The order here is the order on screen. The command serves both as button id and as the key that
// picks the count in updateTexts. The last row, with command 0, ends the table and also fills
// places that have no entry.
static const HomeEntry homeEntries[] = {
    {2, QT_TRANSLATE_NOOP("HomePage", "Book list (%1)"), ":/Home/book"},
    {3, QT_TRANSLATE_NOOP("HomePage", "Bookmark (%1)"), ":/Home/all-mark"},
    {4, QT_TRANSLATE_NOOP("HomePage", "Image (%1)"), ":/Home/image"},
    {5, QT_TRANSLATE_NOOP("HomePage", "Audio (%1)"), ":/Home/music"},
    {6, QT_TRANSLATE_NOOP("HomePage", "Internet"), ":/Home/internet"},
    {7, QT_TRANSLATE_NOOP("HomePage", "Settings"), ":/Home/setting"},
    {0, nullptr, ""},
};
// Counts the end row too: 7 for the six entries.
static const int homeEntryCount = int(sizeof(homeEntries) / sizeof(homeEntries[0]));

VelaHome::VelaHome(QWidget *parent)
    : VelaForm(parent)
    , ui(new Ui::VelaHome)
    , buttonGroup(new QButtonGroup(this))
{
    ui->setupUi(this);
    // Has to come after setupUi, as it writes to the labels and buttons made there.
    showPage(0);
    // One signal feeds the other directly, so the command goes out when the button is pressed, not
    // when it is released.
    connect(buttonGroup, &QButtonGroup::idPressed, this, &VelaHome::handleButtons);
    connect(ui->leftButton, &QAbstractButton::clicked, this, &VelaHome::handleLeftButton);
    connect(ui->rightButton, &QAbstractButton::clicked, this, &VelaHome::handleReghtButton);
    resetContinueReading();
}

VelaHome::~VelaHome()
{
    delete ui;
}

QString VelaHome::entryText(int row)
{
    if (row < 0 || row >= homeEntryCount || !homeEntries[row].text)
        return QString();
    // Translated at each call, so the language in force at that moment counts. The context has to
    // match the one in the table's QT_TRANSLATE_NOOP marks.
    return QCoreApplication::translate("HomePage", homeEntries[row].text);
}

// Rows past the end of the table show as the end row.
static const HomeEntry &entryAt(int row)
{
    if (row < 0 || row >= homeEntryCount)
        return homeEntries[homeEntryCount - 1];
    return homeEntries[row];
}

void VelaHome::updateTexts(int first)
{
    QLabel *labels[] = {ui->text1, ui->text2, ui->text3, ui->text4, ui->text5, ui->text6};
    for (int k = 0; k < 6; ++k) {
        const int row = first + k;
        // Read afresh each time, because arg() uses up the "%1" and a label's old text could not
        // take a new count.
        QString text = entryText(row);
        // Only commands 2 to 5 have a "%1" to fill: with bookCount 12, row 0 reads "Book list
        // (12)". A new entry with a count needs a case here.
        switch (entryAt(row).command) {
        case 2: text = text.arg(bookCount); break;
        case 3: text = text.arg(markCount); break;
        case 4: text = text.arg(imageCount); break;
        case 5: text = text.arg(audioCount); break;
        default: break;
        }
        labels[k]->setText(text);
    }
}

void VelaHome::updatePictures(int first)
{
    QAbstractButton *buttons[] = {ui->button1, ui->button2, ui->button3, ui->button4, ui->button5, ui->button6};
    for (int k = 0; k < 6; ++k)
        buttons[k]->setStyleSheet(QStringLiteral("background-image: url(%1);").arg(QLatin1String(entryAt(first + k).picture)));
}

void VelaHome::updateArrows(int first)
{
    ui->leftButton->show();
    ui->rightButton->show();
    if (first == 0)
        ui->leftButton->hide();
    // Looks at the first row after the six on show. On page 0 that is row 6, the end row, so with
    // the present table both arrows are hidden.
    if (entryAt(first + 6).command == 0)
        ui->rightButton->hide();
}

void VelaHome::showPage(int p)
{
    const int first = p * 3;
    updateTexts(first);
    updatePictures(first);
    QAbstractButton *buttons[] = {ui->button1, ui->button2, ui->button3, ui->button4, ui->button5, ui->button6};
    for (int k = 0; k < 6; ++k) {
        buttonGroup->removeButton(buttons[k]);
        // On page 0 the six buttons get ids 2 to 7; on page 1 the first button would get 5, the
        // command of row 3.
        buttonGroup->addButton(buttons[k], entryAt(first + k).command);
    }
    page = p;
    updateArrows(first);
}

void VelaHome::setBookCount(int count)
{
    bookCount = count;
    // The same first row as showPage works out; the two formulas have to stay alike.
    updateTexts(page * 3);
}

void VelaHome::setMarkCount(int count)
{
    markCount = count;
    updateTexts(page * 3);
}

void VelaHome::setImageCount(int count)
{
    imageCount = count;
    updateTexts(page * 3);
}

void VelaHome::setAudioCount(int count)
{
    audioCount = count;
    updateTexts(page * 3);
}

void VelaHome::handleLeftButton()
{
    // The left button is hidden on page 0, so a click on it cannot lead below that page.
    showPage(page - 1);
}

void VelaHome::handleReghtButton()
{
    showPage(page + 1);
}

// The title, path and last place are taken over together, so the panel and the tap refer to the
// same book.
void VelaHome::setbookTitleLabel(const BookInfo *info)
{
    if (!info) {
        resetContinueReading();
        return;
    }
    ui->bookTitleLabel->setText(info->title);
    url = info->filePath;
    bookmark = info->lastReadLink;
}

void VelaHome::resetContinueReading()
{
    // A null url also switches the panel off, since mousePressEvent stops at an empty one.
    if (!url.isNull())
        url = QString();
    ui->bookTitleLabel->setText(tr("Continue Reading"));
}

void VelaHome::activateForm()
{
    VelaFormManager *m = formManager();
    if (!m)
        return;
    m->updateTitle(tr("Home"));
    if (QWidget *menu = m->menuBar())
        menu->hide();
    // The form can be activated more than once; without UniqueConnection each further connection
    // would open the book once more per tap.
    connect(this, SIGNAL(bookSelected(QString,QString)), m, SLOT(openUrl(QString,QString)), Qt::UniqueConnection);
}

void VelaHome::deactivateForm()
{
    if (VelaFormManager *m = formManager())
        disconnect(this, SIGNAL(bookSelected(QString,QString)), m, SLOT(openUrl(QString,QString)));
}

void VelaHome::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back) {
        // Accepted and dropped, so Back neither reaches the base form nor travels on to a parent
        // widget.
        event->accept();
        return;
    }
    VelaForm::keyPressEvent(event);
}

void VelaHome::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (url.isEmpty())
        return;
    const QRect g = ui->frame->geometry();
    // The event position is relative to this form, the frame's geometry to the frame's parent, so
    // the point is converted before the two are compared.
    const QPoint p = ui->frame->parentWidget()->mapFrom(this, event->pos());
    // Both edges count: a frame at x = 10 with width 100 takes x from 10 to 110.
    if (p.x() >= g.x() && p.x() <= g.x() + g.width() && p.y() >= g.y() && p.y() <= g.y() + g.height()) {
        // Only a null answer falls back to the stored bookmark; an empty but non-null one is sent
        // as it is.
        const QString place = placeOf ? placeOf(url) : QString();
        emit bookSelected(url, place.isNull() ? bookmark : place);
    }
}
