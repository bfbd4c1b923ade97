#ifndef VELAHOME_H
#define VELAHOME_H

#include "library/bookinfo.h"
#include "widgets/velaform.h"

#include <functional>

class QButtonGroup;
namespace Ui { class VelaHome; }

// One entry of the home screen.
struct HomeEntry
{
    int command;          // menu command; 0 ends the table
    const char *text;     // untranslated, "%1" marks the count
    const char *picture;  // resource path
};

// The home screen: six entries with their counts and the continue-reading
// panel.
class VelaHome : public VelaForm
{
    Q_OBJECT

public:
    explicit VelaHome(QWidget *parent = nullptr);
    ~VelaHome() override;

    void setBookCount(int count);
    void setMarkCount(int count);
    void setImageCount(int count);
    void setAudioCount(int count);
    void showPage(int page);
    void resetContinueReading();

    void activateForm() override;
    void deactivateForm() override;

    static QString entryText(int row);
    QString continueUrl() const { return url; }
    QString continueBookmark() const { return bookmark; }
    // Where the book's record says it was left, asked at the tap on the
    // continue-reading panel; without it, or when it answers a null text,
    // the place shown last is taken.
    void setPlaceLookup(std::function<QString(const QString &path)> lookup) { placeOf = std::move(lookup); }

signals:
    void handleButtons(int command);
    void bookSelected(QString url, QString bookmark);

public slots:
    void setbookTitleLabel(const BookInfo *info);
    void handleLeftButton();
    void handleReghtButton();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void updateTexts(int first);
    void updatePictures(int first);
    void updateArrows(int first);

    Ui::VelaHome *ui;
    QButtonGroup *buttonGroup;
    QString url;
    QString bookmark;
    std::function<QString(const QString &)> placeOf;
    int page = 0;
    int bookCount = 0;
    int markCount = 0;
    int imageCount = 0;
    int audioCount = 0;
};

#endif
