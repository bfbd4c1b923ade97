#ifndef QMUSICMENU_H
#define QMUSICMENU_H

#include <QIcon>
#include <QWidget>

class QMusicUtil;
namespace Ui { class QMusicMenu; }

// The music screen's options menu: a strip that closes it and the play-all
// and now-playing buttons. A press hides the menu, then announces the choice.
class QMusicMenu : public QWidget
{
    Q_OBJECT

public:
    explicit QMusicMenu(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~QMusicMenu() override;

signals:
    void playallPressed();
    void playerPressed();

public slots:
    void closeWidget();
    void handlePlayall();
    void handlePlayer();

private:
    Ui::QMusicMenu *ui;
    QIcon playallIcon;
    QMusicUtil *musicUtil;
};

#endif
