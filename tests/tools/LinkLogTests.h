#pragma once

#include <QObject>

class TestLinkLog : public QObject {
    Q_OBJECT
private slots:
    void ringKeepsNewest();
    void decodesEntries_data();
    void decodesEntries();
    void filters_data();
    void filters();
    void rowsFollowTheLog();
    void exportsCsvAndText();
    void logsRealLinkOverPseudoTerminal();
    void windowShowsAndFiltersRows();
    void windowSavesRowsShown();
};
