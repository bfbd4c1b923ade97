// Painting one page of the settings menu (8 rows) and of the language list
// (10 rows): every row is a fresh row form grabbed and scaled. A benchmark,
// not a test: run it by hand (build/testprog/bin/bench_settingspaint).
#include "settings/qsettinglistdelegate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QStringListModel>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
struct PageTimes {
    double first;    // the first page painted in this process (cold)
    double median;
};

PageTimes pageMs(int rows, int rowHeight, int runs)
{
    QStringList texts;
    for (int i = 0; i < rows; ++i)
        texts << QStringLiteral("Setting row %1").arg(i);
    QStringListModel model(texts);
    QSettingListDelegate delegate;
    delegate.setRowHeight(rowHeight);
    delegate.setShowSelection(true);
    QImage page(600, rows * rowHeight, QImage::Format_RGB16);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        QPainter p(&page);
        for (int i = 0; i < rows; ++i) {
            QStyleOptionViewItem option;
            option.rect = QRect(0, i * rowHeight, 600, rowHeight);
            if (i == 0)
                option.state |= QStyle::State_Selected;
            delegate.paint(&p, option, model.index(i));
        }
        p.end();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    const double first = times.front();
    std::sort(times.begin(), times.end());
    return {first, times[times.size() / 2]};
}
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The menu is measured first, so its first page is the process's first.
    const PageTimes menu = pageMs(8, 80, 51);
    const PageTimes languages = pageMs(10, 68, 51);
    std::printf("settings menu page (8 rows of 80): first %.2f ms, median %.2f ms\n", menu.first, menu.median);
    std::printf("language list page (10 rows of 68): first %.2f ms, median %.2f ms\n", languages.first, languages.median);
    return 0;
}
