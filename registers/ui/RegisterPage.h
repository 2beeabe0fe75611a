// One register page, built from its page table: the " Register " radio group, the " New value "
// editors, the "Cop&y" button, the " Actual value " displays and the " Read only registers ".
// It composes the write telegram of the selected register and tells the main window through
// its two signals, and shows the words the status poll reads of its registers.
#pragma once

#include "registers/RegisterPageTable.h"

#include <QHash>
#include <QWidget>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class TODLedLittle;
struct PolledView;

// The name of the property that holds a control's register index (its radio position, or -1).
inline constexpr char RegisterIndexProperty[] = "registerIndex";

class RegisterPage : public QWidget {
    Q_OBJECT
public:
    explicit RegisterPage(const RegisterPageLayout &layout, QWidget *parent = nullptr);

    const RegisterPageLayout &layout() const { return m_layout; }
    int selectedPosition() const;

    // The radio group's click: enables the selected register's editors, announces its write
    // address byte and composes its value.
    void Select();
    // A new-value control changed: compose the register it belongs to.
    void Compose(QObject *control);
    // "Cop&y": actual values into the editors, then compose the selected register.
    void Copy();
    // The register at position was written with value: show it as its actual value where the
    // page shows the last value sent.
    void ShowSent(int position, int32_t value);
    // The status poll read the register at address: its display and LEDs on this page show the
    // view. False when the page shows no such register.
    bool showPolledValue(uint8_t address, const PolledView &view);

    // "Chec&k" and "C&ontinous check" below the read-only registers; none on most pages.
    QPushButton *checkButton() const { return m_checkButton; }
    QCheckBox *continuousCheck() const { return m_continuousCheck; }

    QGroupBox *newValueGroup() const { return m_newValue; }
    QGroupBox *actualValueGroup() const { return m_actualValue; }
    QGroupBox *readOnlyGroup() const { return m_readOnly; }

signals:
    void addressSelected(uint8_t addressByte);
    void valueComposed(int32_t value);

private:
    struct RowControls {
        std::vector<QWidget *> editors;
        std::vector<QWidget *> displays;
    };
    // The controls that show a polled register's value.
    struct PolledControls {
        QLabel *display = nullptr;
        std::vector<TODLedLittle *> leds;
    };

    void buildRows();
    void buildEditors(const RegisterRow &row, int position, int top);
    void buildDisplays(const RegisterRow &row, int position, int top);
    void buildReadOnly(int top);
    void composeRegister(int position);
    int32_t valueOf(int position) const;
    void copyRow(int position);
    // Registers the controls of address when the status poll reads it.
    void addPolled(uint8_t address, QLabel *display, std::vector<TODLedLittle *> leds = {});

    template <typename W>
    W *editor(int position, int slot) const
    {
        return static_cast<W *>(m_rows[position].editors[slot]);
    }
    template <typename W>
    W *display(int position, int slot) const
    {
        return static_cast<W *>(m_rows[position].displays[slot]);
    }

    const RegisterPageLayout &m_layout;
    QGroupBox *m_radioGroup = nullptr;
    QButtonGroup *m_radios = nullptr;
    QGroupBox *m_newValue = nullptr;
    QToolButton *m_copy = nullptr;
    QGroupBox *m_actualValue = nullptr;
    QGroupBox *m_readOnly = nullptr;
    QPushButton *m_checkButton = nullptr;
    QCheckBox *m_continuousCheck = nullptr;
    std::vector<RowControls> m_rows;
    QHash<uint8_t, PolledControls> m_polled;
};
