/*
 * Declares the page that offers the orientation choices; a tap or the Back key ends in popform,
 * which takes it off the form manager's stack.
 */
#ifndef QSETTINGORIENTATION_H
#define QSETTINGORIENTATION_H

#include "widgets/velaform.h"

#include <QModelIndex>

class QListView;
class QSettingListDelegate;

namespace Ui {
class QSettingOrientation;
}

// The orientation page: "Auto", "Portrait", "Landscape" ("setting/orientation");
// the orientation is applied each time the page closes.
class QSettingOrientation : public VelaForm
{
    Q_OBJECT

public:
    explicit QSettingOrientation(QWidget *parent = nullptr);
    ~QSettingOrientation() override;

    void activateForm() override;
    void deactivateForm() override {}

    QListView *listView() const;
    QSettingListDelegate *delegate() const { return m_delegate; }

signals:
    // Sent on Back, so that the menu can put its own title back.
    void recoverTitle();

public slots:
    void settingItemSelect(const QModelIndex &index);
    void popform();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Ui::QSettingOrientation *ui;
    // Set by the constructor from QSettingChoice::setUp; the destructor does not delete it.
    QSettingListDelegate *m_delegate = nullptr;
};

#endif
