#include "tools/ui/ProfileWindow.h"

#include "files/CheckedSave.h"
#include "ram/RamFileIo.h"
#include "widgets/SaveFileDialog.h"
#include "widgets/Application.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace {

const QString FileFilter = QStringLiteral("Register profiles (*.reg);;All files (*)");
const QString NotRun = QStringLiteral("Open the port first, and let the exchange that runs end.");

QByteArray readProfileFile(const QString &path)
{
    RequireRegularFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(file.errorString().toStdString());
    return bytes;
}

// The jobs, their results kept where the window finds them when they are over.
LinkTask<bool> readInto(BoardLink &link, QString heading, std::shared_ptr<ProfileRead> read)
{
    *read = co_await ReadProfile(link, heading);
    co_return read->failure.isEmpty();
}

LinkTask<bool> writeInto(BoardLink &link, ProfileCheck check, QString path, std::shared_ptr<ProfileWrite> write)
{
    *write = co_await WriteProfile(link, std::move(check), std::move(path));
    co_return !write->failed;
}

} // namespace

ProfileWindow::ProfileWindow(LinkRunner runLink, QWidget *owner)
    : QWidget(owner, Qt::Window)
    , m_runLink(std::move(runLink))
{
    setObjectName(QStringLiteral("FormProfile"));
    setWindowTitle(QStringLiteral("Register profile"));
    setFont(ProgramFont());
    buildControls();
}

void ProfileWindow::buildControls()
{
    BtnProfileSave = new QPushButton(QStringLiteral("&Save..."), this);
    BtnProfileSave->setObjectName(QStringLiteral("BtnProfileSave"));
    BtnProfileSave->setToolTip(QStringLiteral("Reads the board's registers into a register profile"));
    BtnProfileLoad = new QPushButton(QStringLiteral("&Load..."), this);
    BtnProfileLoad->setObjectName(QStringLiteral("BtnProfileLoad"));
    BtnProfileLoad->setToolTip(QStringLiteral("Writes a register profile into the board"));
    CheckAllowMotion = new QCheckBox(QStringLiteral("Allow &motion"), this);
    CheckAllowMotion->setObjectName(QStringLiteral("CheckAllowMotion"));
    CheckAllowMotion->setToolTip(QStringLiteral("Load writes the registers that move the motor too, after all the others"));

    LblProfileSummary = new QLabel(this);
    LblProfileSummary->setObjectName(QStringLiteral("LblProfileSummary"));
    LblProfileSummary->setWordWrap(true);
    LblProfileSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LblProfileSummary->setText(QStringLiteral("Save reads the board's registers into a profile; Load writes a profile "
                                              "into the board. Both need the port open."));

    ProfileTable = new QTableWidget(0, ColumnCount, this);
    ProfileTable->setObjectName(QStringLiteral("ProfileTable"));
    ProfileTable->setHorizontalHeaderLabels(
        {QStringLiteral("Line"), QStringLiteral("Register"), QStringLiteral("Value"), QStringLiteral("Result")});
    ProfileTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ProfileTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    ProfileTable->setWordWrap(false);
    ProfileTable->verticalHeader()->hide();
    ProfileTable->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    QHeaderView *columns = ProfileTable->horizontalHeader();
    columns->resizeSection(ColumnLine, fontMetrics().horizontalAdvance(QStringLiteral("Line 00")));
    columns->resizeSection(ColumnRegister, fontMetrics().horizontalAdvance(QStringLiteral("DRIVER_STATUS_FLAGS 0")));
    columns->resizeSection(ColumnValue, fontMetrics().horizontalAdvance(QStringLiteral("-2147483648 0")));
    columns->setStretchLastSection(true);

    auto *controls = new QHBoxLayout;
    controls->addWidget(BtnProfileSave);
    controls->addWidget(BtnProfileLoad);
    controls->addSpacing(12);
    controls->addWidget(CheckAllowMotion);
    controls->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(LblProfileSummary);
    layout->addWidget(ProfileTable);
    resize(880, 520);

    ConnectHandler(BtnProfileSave, &QPushButton::clicked, this, &ProfileWindow::BtnProfileSaveClick);
    ConnectHandler(BtnProfileLoad, &QPushButton::clicked, this, &ProfileWindow::BtnProfileLoadClick);
}

void ProfileWindow::BtnProfileSaveClick()
{
    const QString path = SaveFileDialog::askPath(this, m_folder, QStringLiteral("Save register profile"), FileFilter,
                                                 QStringLiteral("reg"));
    if (!path.isEmpty())
        saveTo(path);
}

void ProfileWindow::BtnProfileLoadClick()
{
    const QString path = AskOpenPath(this, m_folder, QStringLiteral("Load register profile"), FileFilter);
    if (!path.isEmpty())
        loadFrom(path);
}

void ProfileWindow::saveTo(const QString &path)
{
    std::shared_ptr<SaveTarget> target;
    try {
        target = std::make_shared<SaveTarget>(path);
    } catch (const std::runtime_error &e) {
        showFailure(QStringLiteral("Cannot save to %1: %2").arg(path, QString::fromUtf8(e.what())));
        return;
    }
    const QString heading = QStringLiteral("KRV836 registers read by krv836-eval on %1")
                                .arg(QDateTime::currentDateTime().toString(Qt::ISODate));
    const auto read = std::make_shared<ProfileRead>();
    const bool ran = m_runLink([heading, read](BoardLink &link) { return readInto(link, heading, read); },
                               [this, path, read, target] { saved(path, *read, *target); });
    if (!ran)
        showFailure(NotRun);
}

void ProfileWindow::saved(const QString &path, const ProfileRead &read, SaveTarget &target)
{
    if (!read.failure.isEmpty()) {
        showFailure(QStringLiteral("Reading the board failed: %1; nothing was saved.").arg(read.failure));
        return;
    }
    try {
        target.save(read.file);
    } catch (const std::runtime_error &e) {
        showFailure(QStringLiteral("Cannot save to %1: %2").arg(path, QString::fromUtf8(e.what())));
        return;
    }
    showReport(SavedProfileReport(read.file, path));
}

void ProfileWindow::loadFrom(const QString &path)
{
    QByteArray file;
    try {
        file = readProfileFile(path);
    } catch (const std::runtime_error &e) {
        showFailure(QStringLiteral("Cannot read %1: %2").arg(path, QString::fromUtf8(e.what())));
        return;
    }
    const ProfileCheck check = CheckProfile(file, CheckAllowMotion->isChecked());
    if (!check.accepted()) {
        showReport(check.refusal(path));
        return;
    }
    const auto write = std::make_shared<ProfileWrite>();
    const bool ran = m_runLink([check, path, write](BoardLink &link) { return writeInto(link, check, path, write); },
                               [this, write] { showReport(write->report); });
    if (!ran)
        showFailure(NotRun);
}

void ProfileWindow::showReport(const ProfileReport &report)
{
    ProfileTable->setRowCount(0);
    ProfileTable->setRowCount(int(report.rows.size()));
    bool trouble = false;
    for (int r = 0; r < int(report.rows.size()); ++r) {
        const ProfileRow &row = report.rows[size_t(r)];
        const QStringList texts{row.line > 0 ? QString::number(row.line) : QString(), row.name, row.value, row.result};
        for (int c = 0; c < ColumnCount; ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            if (c == ColumnLine || c == ColumnValue)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (row.trouble)
                item->setForeground(Qt::red);
            if (c == ColumnResult)
                item->setToolTip(row.result); // a reason may be wider than the column
            ProfileTable->setItem(r, c, item);
        }
        trouble = trouble || row.trouble;
    }
    showSummary(report.summary, trouble);
}

void ProfileWindow::showFailure(const QString &text)
{
    ProfileTable->setRowCount(0);
    showSummary(text, true);
}

void ProfileWindow::showSummary(const QString &text, bool trouble)
{
    LblProfileSummary->setText(text);
    QPalette colours = palette();
    if (trouble)
        colours.setColor(QPalette::WindowText, Qt::red);
    LblProfileSummary->setPalette(colours);
}
