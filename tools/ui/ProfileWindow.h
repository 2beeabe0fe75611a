// The register profile window: saves the board's registers into a register file as
// `krv836ctl dump` does, and loads one into the board as `krv836ctl apply` does, with the same
// refusal of the registers that move the motor unless "Allow motion" is ticked, and then those
// last. A table shows what each did, register by register. The exchanges run as the main
// window's link operations, through the runner it hands in.
#pragma once

#include "link/LinkTask.h"
#include "tools/RegisterProfile.h"

#include <QWidget>
#include <functional>

class BoardLink;
class SaveTarget;
class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

class ProfileWindow : public QWidget {
    Q_OBJECT
public:
    // A job on the link, made for the link it runs on: true when every exchange of it succeeded.
    using LinkJob = std::function<LinkTask<bool>(BoardLink &)>;
    // Runs a job as an exchange of the user's, and ended() once it is over; false when it could
    // not start (the port is closed, or another exchange runs).
    using LinkRunner = std::function<bool(const LinkJob &, std::function<void()> ended)>;

    enum Column { ColumnLine, ColumnRegister, ColumnValue, ColumnResult, ColumnCount };

    // owner: the main window; the profile window is a window of its own that lives and dies with it.
    ProfileWindow(LinkRunner runLink, QWidget *owner);

    QPushButton *BtnProfileSave;
    QPushButton *BtnProfileLoad;
    QCheckBox *CheckAllowMotion;
    QLabel *LblProfileSummary;
    QTableWidget *ProfileTable;

    // Reads the board into a profile at path, and shows what became of it once done. Nothing is
    // read when path cannot be saved to.
    void saveTo(const QString &path);
    // Writes the profile at path into the board, checked whole first; shows the report once done.
    void loadFrom(const QString &path);

private:
    void buildControls();
    void BtnProfileSaveClick();
    void BtnProfileLoadClick();
    void showReport(const ProfileReport &report);
    // A save or load that did not get to the board's registers: the table empties.
    void showFailure(const QString &text);
    void showSummary(const QString &text, bool trouble);
    void saved(const QString &path, const ProfileRead &read, SaveTarget &target);

    LinkRunner m_runLink;
    QString m_folder; // where the last profile was saved or loaded
};
