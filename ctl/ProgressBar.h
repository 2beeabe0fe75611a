// A transfer's progress on stderr, redrawn in place at most ten times a second, when stderr is
// a terminal; nothing otherwise, so that logs of scripts stay clean.
#pragma once

#include <QElapsedTimer>
#include <QString>

class ProgressBar {
public:
    ProgressBar(QString what, int total);
    ~ProgressBar();
    // done of total finished.
    void update(int done);
    // Leaves the bar's last state on its line.
    void finish();

private:
    void draw(int done);

    QString m_what;
    int m_total;
    bool m_shown;
    bool m_finished = false;
    int m_done = 0;
    QElapsedTimer m_sinceDrawn;
};

// The bar's line for done of total: "RAM read [#####-----]  50 %  4096/8193".
QString ProgressLine(const QString &what, int done, int total);
