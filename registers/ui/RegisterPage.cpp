/*
 * Builds a register page from its layout table: a radio column naming each register, a New value
 * column with editors for each row kind, a Copy button, an Actual value column of displays and
 * LEDs, and an optional block of read-only registers. Each row control carries its row position in
 * RegisterIndexProperty. Select uses it to enable only the selected row's editors, and Compose
 * uses it to find which row changed. Editor changes emit valueComposed with the composed word.
 * Copy loads the displays back into the editors, and ShowSent and showPolledValue fill the
 * displays from sends and from the poll.
 */
#include "registers/ui/RegisterPage.h"

#include "registers/PollDecoders.h"
#include "registers/SendDisplay.h"
#include "registers/StatusPoll.h"
#include "widgets/Application.h"
#include "widgets/CheckComboBin.h"
#include "text/Eval836Utils.h"
#include "widgets/IntSpinEdit.h"
#include "widgets/LedLittle.h"
#include "widgets/WidgetBuilding.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

// Page geometry: the four columns side by side, one row of controls per register, rows of the
// radio group, the editors and the displays on the same lines.
constexpr int Margin = 8;
constexpr int GroupTop = 4;
constexpr int FirstRow = 20;   // first row inside a group, below its title
constexpr int RowHeight = 24;
constexpr int ControlHeight = 21;
constexpr int Gap = 5;
// Each column starts one Gap after the previous one. With these numbers New starts at 155, Copy at
// 358 and Actual at 413, and the page is 596 pixels wide.
constexpr int RadioLeft = Margin, RadioWidth = 142;
constexpr int NewLeft = RadioLeft + RadioWidth + Gap, NewWidth = 198;
constexpr int CopyLeft = NewLeft + NewWidth + Gap, CopyWidth = 50;
constexpr int ActualLeft = CopyLeft + CopyWidth + Gap, ActualWidth = 175;
constexpr int PageWidth = ActualLeft + ActualWidth + Margin;
// Controls sit InnerLeft in from both sides of their group, which leaves 178 pixels for editors
// and 155 for displays.
constexpr int InnerLeft = 10;
constexpr int EditorWidth = NewWidth - 2 * InnerLeft;
constexpr int DisplayWidth = ActualWidth - 2 * InnerLeft;

int linesOf(RowKind kind)
{
    // SeqMode and CurrentCtrl rows take two lines. The summed row heights size the groups and
    // place each following row.
    return kind == RowKind::SeqMode || kind == RowKind::CurrentCtrl ? 2 : 1;
}

template <typename W>
W *named(W *widget, const char *name, int index)
{
    // Tags the widget with its row position, which Select, Compose and ShowSent read back to tell
    // rows apart.
    Named(widget, name)->setProperty(RegisterIndexProperty, index);
    return widget;
}

QLabel *label(QWidget *parent, const QString &text, int index, QRect place)
{
    auto *l = new QLabel(text, parent);
    l->setProperty(RegisterIndexProperty, index);
    l->setGeometry(place);
    return l;
}

QLabel *sunkenDisplay(QWidget *parent, const char *name, const QString &text, int index, QRect place)
{
    auto *d = named(SunkenLabel(parent), name, index);
    d->setText(text);
    // The text can be selected with the mouse but not edited.
    d->setTextInteractionFlags(Qt::TextSelectableByMouse);
    d->setGeometry(place);
    return d;
}

TODLedLittle *led(QWidget *parent, const char *name, TLedLittleColor colour, int index, QPoint at)
{
    auto *l = named(new TODLedLittle(parent), name, index);
    l->setLedColor(colour);
    l->setGeometry(QRect(at, QSize(13, 13)));
    return l;
}

QStringList captions(std::span<const BitCaption> bits)
{
    QStringList list;
    for (const BitCaption &b : bits)
        list << Caption(b);
    return list;
}

// The Copy glyph: an arrow from the actual values to the editors.
QIcon copyGlyph()
{
    QPixmap pixmap(24, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 96, 160));
    // A bar plus a left-pointing head drawn in a 24x16 pixmap, the icon size set on the Copy
    // button.
    p.drawRect(QRectF(9, 6, 13, 4));
    p.drawPolygon(QPolygonF({QPointF(1, 8), QPointF(10, 1), QPointF(10, 15)}));
    return QIcon(pixmap);
}

// A decimal display read as a signed 32-bit number.
int32_t decimalOf(const QLabel *display)
{
    bool ok = false;
    const int32_t value = display->text().trimmed().toInt(&ok);
    // Text that is not an integer throws, so Copy stops at the first such row; rows before it are
    // already copied.
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(display->text()).toStdString());
    return value;
}

bool lit(const TODLedLittle *led)
{
    // A flag LED counts as set only when it is cyan; any other colour reads as clear.
    return led->LedColor() == lcCyan;
}

} // namespace

RegisterPage::RegisterPage(const RegisterPageLayout &layout, QWidget *parent)
    : QWidget(parent)
    , m_layout(layout)
{
    buildRows();
}

void RegisterPage::buildRows()
{
    // All three groups share one height, the title area plus every row's lines, so the radios,
    // editors and displays line up.
    int rowsHeight = 0;
    for (const RegisterRow &row : m_layout.rows)
        rowsHeight += linesOf(row.kind) * RowHeight;
    const int groupHeight = FirstRow + rowsHeight + 4;

    m_radioGroup = Placed(new QGroupBox(QStringLiteral(" Register "), this), m_layout.radioGroup, RadioLeft, GroupTop,
                          RadioWidth, groupHeight);
    m_radios = new QButtonGroup(this);

    m_newValue = Placed(new QGroupBox(QStringLiteral(" New value "), this), "GrpNewValue", NewLeft, GroupTop, NewWidth,
                        groupHeight);
    m_actualValue = Placed(new QGroupBox(QStringLiteral(" Actual value "), this), "GrpActualValue", ActualLeft,
                           GroupTop, ActualWidth, groupHeight);

    m_copy = Named(new QToolButton(this), m_layout.copyButton);
    m_copy->setText(QStringLiteral("Cop&y"));
    m_copy->setIcon(copyGlyph());
    m_copy->setIconSize(QSize(24, 16));
    m_copy->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The Copy button is 44 pixels tall and centred on the groups' height.
    m_copy->setGeometry(CopyLeft, GroupTop + groupHeight / 2 - 22, CopyWidth, 44);
    ConnectHandler(m_copy, &QToolButton::clicked, this, &RegisterPage::Copy);

    // One slot per layout row, indexed by position and filled by buildEditors and buildDisplays.
    m_rows.resize(m_layout.rows.size());
    int top = FirstRow;
    for (int position = 0; position < int(m_layout.rows.size()); ++position) {
        const RegisterRow &row = m_layout.rows[position];
        auto *radio = new QRadioButton(QString::fromLatin1(RegisterAt(row.address).name), m_radioGroup);
        radio->setGeometry(InnerLeft, top, RadioWidth - InnerLeft - 4, ControlHeight);
        // The button id is the row position, which selectedPosition reads back through checkedId.
        m_radios->addButton(radio, position);
        buildEditors(row, position, top);
        buildDisplays(row, position, top);
        top += linesOf(row.kind) * RowHeight;
    }
    // Checking in code emits no idClicked, so Select does not run here.
    m_radios->button(0)->setChecked(true);
    connect(m_radios, &QButtonGroup::idClicked, this, [this] { RunHandler([this] { Select(); }); });

    // The read-only block is built only when the layout has values, LEDs or a Check button, 6
    // pixels below the groups.
    if (!m_layout.values.empty() || !m_layout.leds.empty() || m_layout.checkButton)
        buildReadOnly(GroupTop + groupHeight + 6);
    setMinimumSize(PageWidth, GroupTop + groupHeight);
}

void RegisterPage::buildEditors(const RegisterRow &row, int position, int top)
{
    const RegisterInfo &reg = RegisterAt(row.address);
    std::vector<QWidget *> &editors = m_rows[position].editors;
    // Each editor's change reaches Compose with the control itself, whose position property names
    // the row to compose.
    const auto compose = [this](QObject *control) { RunHandler([this, control] { Compose(control); }); };

    const auto spin = [&](const char *name, int32_t min, int32_t max, QRect place) {
        auto *edit = named(new IntSpinEdit(m_newValue), name, position);
        edit->setMinValue(min);
        edit->setMaxValue(max);
        edit->setGeometry(place);
        connect(edit, &IntSpinEdit::OnChange, this, compose);
        editors.push_back(edit);
    };
    const auto combo = [&](const char *name, std::span<const BitCaption> bits, QRect place) {
        auto *box = named(new TCheckedComboBinary(m_newValue), name, position);
        // The items are the captions in order; valueOf turns the combo's binary text into the
        // number.
        box->setItems(captions(bits));
        box->setDropDownLines(row.dropDownLines);
        box->setGeometry(place);
        connect(box, &TCheckedComboBinary::OnChange, this, compose);
        editors.push_back(box);
    };
    const auto dropDown = [&](const char *name, std::span<const BitCaption> items, QRect place) {
        auto *list = named(new QComboBox(m_newValue), name, position);
        list->addItems(captions(items));
        list->setGeometry(place);
        // Only a selection by the user composes; setting the index in code does not.
        connect(list, &QComboBox::activated, this, [compose, list] { compose(list); });
        editors.push_back(list);
    };
    const auto check = [&](const char *name, const QString &caption, QRect place) {
        auto *box = named(new QCheckBox(caption, m_newValue), name, position);
        box->setGeometry(place);
        connect(box, &QCheckBox::toggled, this, [compose, box] { compose(box); });
        editors.push_back(box);
    };
    // The second line of a two-line row, used by SeqMode's stop checkbox.
    const int second = top + RowHeight;

    switch (row.kind) {
    case RowKind::Spin:
        // The spin's limits are the register's catalogue range, the same min/max that
        // ReadRegisterValue enforces.
        spin(row.editors[0], reg.min, reg.max, {InnerLeft, top, EditorWidth, ControlHeight});
        break;
    case RowKind::BitCombo:
        combo(row.editors[0], reg.bits, {InnerLeft, top, EditorWidth, ControlHeight});
        break;
    case RowKind::Mode:
        dropDown(row.editors[0], Bits::RampMode, {InnerLeft, top, 88, ControlHeight});
        combo(row.editors[1], Bits::Mode, {InnerLeft + 94, top, EditorWidth - 94, ControlHeight});
        break;
    case RowKind::VencUsSel:
        // The angle list is slot 0 and the microstep list is slot 1; valueOf passes them to
        // VencUsSelValue as microstep, angle.
        dropDown(row.editors[0], Bits::VencAngle, {InnerLeft, top, 90, ControlHeight});
        dropDown(row.editors[1], Bits::VencMicrostep, {InnerLeft + 96, top, EditorWidth - 96, ControlHeight});
        break;
    case RowKind::SeqMode:
        label(m_newValue, Caption(Bits::SeqMode[0]), position, {InnerLeft, top, 84, ControlHeight});
        // Divider 0..7, the largest value FieldMask composes for SeqMode.
        spin(row.editors[0], 0, 7, {InnerLeft + 86, top, EditorWidth - 86, ControlHeight});
        check(row.editors[1], Caption(Bits::SeqMode[1]), {InnerLeft, second, EditorWidth, ControlHeight});
        break;
    case RowKind::CurrentCtrl:
        for (int line = 0; line < 2; ++line) {
            const int y = top + line * RowHeight;
            label(m_newValue, Caption(Bits::CurrentCtrl[2 * line]), position, {InnerLeft, y, 58, ControlHeight});
            // Each current is 0..15 with its MD flag beside it. The slots run current, flag,
            // current, flag, the order valueOf and copyRow index.
            spin(row.editors[2 * line], 0, 15, {InnerLeft + 60, y, 64, ControlHeight});
            check(row.editors[2 * line + 1], Caption(Bits::CurrentCtrl[2 * line + 1]),
                  {InnerLeft + 132, y, EditorWidth - 132, ControlHeight});
        }
        break;
    case RowKind::Cleared:
        // A Cleared row has no input. Its one editor slot is a label, so Select still enables and
        // disables it, and valueOf gives 0 for the row.
        editors.push_back(named(label(m_newValue, QStringLiteral("Cleared by any write"), position,
                                      {InnerLeft, top, EditorWidth, ControlHeight}),
                                row.editors[0], position));
        break;
    }
}

void RegisterPage::buildDisplays(const RegisterRow &row, int position, int top)
{
    const int index = DisplayIndex(row);
    std::vector<QWidget *> &displays = m_rows[position].displays;
    // Displays sit one pixel lower and two pixels shorter than the editors, so they centre on the
    // same line.
    const int y = top + 1;
    constexpr int H = 19;

    switch (row.kind) {
    case RowKind::SeqMode:
        // Captions carry index -1, so ShowSent, which rewrites the Actual value labels carrying a
        // row's index, leaves them alone.
        label(m_actualValue, Caption(Bits::SeqMode[0]), -1, {InnerLeft, y, 84, H});
        displays.push_back(sunkenDisplay(m_actualValue, row.displays[0], QString::fromLatin1(row.initialText), index,
                                         {InnerLeft + 86, y, DisplayWidth - 86, H}));
        displays.push_back(led(m_actualValue, row.displays[1], lcDarkGray, index, {InnerLeft + 2, y + RowHeight + 3}));
        label(m_actualValue, Caption(Bits::SeqMode[1]), -1, {InnerLeft + 20, y + RowHeight, 120, H});
        // The poll fills the divider display and the stop LED from one word.
        addPolled(row.address, static_cast<QLabel *>(displays[0]),
                  {static_cast<TODLedLittle *>(displays[1])});
        return;
    case RowKind::CurrentCtrl:
        // CurrentCtrl's displays are not handed to addPolled; only ShowSent writes them, in the
        // slot order current, LED, current, LED.
        for (int line = 0; line < 2; ++line) {
            const int ly = y + line * RowHeight;
            label(m_actualValue, Caption(Bits::CurrentCtrl[2 * line]), -1, {InnerLeft, ly, 62, H});
            displays.push_back(sunkenDisplay(m_actualValue, row.displays[2 * line], QStringLiteral("0"), index,
                                             {InnerLeft + 64, ly, 52, H}));
            displays.push_back(
                led(m_actualValue, row.displays[2 * line + 1], lcDarkGray, index, {InnerLeft + 124, ly + 3}));
            label(m_actualValue, Caption(Bits::CurrentCtrl[2 * line + 1]), -1, {InnerLeft + 142, ly, 26, H});
        }
        return;
    default:
        break;
    }

    int left = InnerLeft;
    int width = DisplayWidth;
    // A leading label takes 86 pixels from the display's width and moves it right: with a label
    // the display is 69 wide at x 96.
    if (row.displayLabel) {
        label(m_actualValue, QString::fromUtf8(row.displayLabel), -1, {left, y, 84, H});
        left += 86;
        width -= 86;
    }
    if (row.suffixName)
        width -= 56;
    QLabel *actual = sunkenDisplay(m_actualValue, row.displays[0], QString::fromLatin1(row.initialText), index,
                                   {left, y, width, H});
    displays.push_back(actual);
    addPolled(row.address, actual);
    // The suffix label keeps its name so that ShowSent can find it and rewrite the ENC_CONST
    // divisor text.
    if (row.suffixName)
        named(label(m_actualValue, QString::fromLatin1(row.suffixText), -1, {left + width + 2, y, 54, H}),
              row.suffixName, -1);
}

void RegisterPage::buildReadOnly(int top)
{
    m_readOnly = Named(new QGroupBox(QStringLiteral(" Read only registers "), this), "GrpReadOnly");
    constexpr int LineHeight = 22;

    // bottom follows the lowest control placed, so the group's height fits its tallest column.
    int bottom = FirstRow;
    int y = FirstRow;
    for (const ReadOnlyValue &value : m_layout.values) {
        label(m_readOnly, QString::fromLatin1(RegisterAt(value.address).name), -1, {InnerLeft, y, 78, 19});
        QLabel *shown = sunkenDisplay(m_readOnly, value.display, QString::fromLatin1(value.initialText), -1,
                                      {InnerLeft + 80, y, 100, 19});
        addPolled(value.address, shown);
        y += LineHeight;
    }
    bottom = std::max(bottom, y);

    // Each LED register: its name, then its LEDs in columns, each captioned with its bit.
    int x = m_layout.values.empty() ? InnerLeft : InnerLeft + 190;
    for (const ReadOnlyLeds &set : m_layout.leds) {
        const RegisterInfo &reg = RegisterAt(set.address);
        const QString name = QString::fromLatin1(reg.name);
        const int titleWidth = fontMetrics().horizontalAdvance(name) + 12;
        label(m_readOnly, name, -1, {x, FirstRow, titleWidth, 19});
        // Sets of more than four LEDs are laid out four to a column, smaller sets two to a column:
        // six LEDs give columns of 4 and 2, each 160 pixels wide.
        const int perColumn = set.leds.size() > 4 ? 4 : 2;
        constexpr int ColumnWidth = 160;
        std::vector<TODLedLittle *> leds;
        for (int i = 0; i < int(set.leds.size()); ++i) {
            const int cx = x + titleWidth + (i / perColumn) * ColumnWidth;
            const int cy = FirstRow + (i % perColumn) * LineHeight;
            leds.push_back(led(m_readOnly, set.leds[i], set.initial, -1, {cx, cy + 3}));
            // LED i takes the register's caption i, so a set's LEDs follow the register's caption
            // order.
            label(m_readOnly, Caption(reg.bits[i]), -1, {cx + 18, cy, ColumnWidth - 20, 19});
            bottom = std::max(bottom, cy + LineHeight);
        }
        // A null display means the poll shows this register only through its LEDs.
        addPolled(set.address, nullptr, std::move(leds));
    }

    const int groupWidth = PageWidth - 2 * Margin;
    if (m_layout.checkButton) {
        m_checkButton = Placed(new QPushButton(QStringLiteral("Chec&k"), m_readOnly), m_layout.checkButton,
                               groupWidth - 75 - InnerLeft, FirstRow - 2, 75, 25);
        // The Check button and the continuous-check box are created disabled.
        m_checkButton->setEnabled(false);
        bottom = std::max(bottom, FirstRow + 26);
    }
    if (m_layout.continuousCheck) {
        m_continuousCheck = Placed(new QCheckBox(QStringLiteral("C&ontinous check"), m_readOnly),
                                   m_layout.continuousCheck, groupWidth - 110 - InnerLeft, FirstRow + 30, 110, 19);
        m_continuousCheck->setEnabled(false);
        bottom = std::max(bottom, FirstRow + 52);
    }
    m_readOnly->setGeometry(Margin, top, groupWidth, bottom + 4);
}

void RegisterPage::addPolled(uint8_t address, QLabel *display, std::vector<TODLedLittle *> leds)
{
    // Only addresses that the poll reads are registered for display.
    if (PollEntryOf(address))
        m_polled.insert(address, {display, std::move(leds)});
}

bool RegisterPage::showPolledValue(uint8_t address, const PolledView &view)
{
    // Returns false when this page has no controls for the address. LED i takes colour i from
    // view.leds.
    const auto controls = m_polled.constFind(address);
    if (controls == m_polled.cend())
        return false;
    if (controls->display)
        controls->display->setText(view.text);
    for (size_t i = 0; i < controls->leds.size(); ++i)
        controls->leds[i]->setLedColor(view.leds[qsizetype(i)]);
    return true;
}

int RegisterPage::selectedPosition() const
{
    return m_radios->checkedId();
}

void RegisterPage::Select()
{
    const int position = selectedPosition();
    // Only New value children tagged with the selected position are enabled. The captions there
    // carry their row's position too, so they follow their editors.
    for (QWidget *control : m_newValue->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        control->setEnabled(control->property(RegisterIndexProperty).toInt() == position);
    // The address is passed through WriteAddressByte before the composed value is emitted.
    emit addressSelected(WriteAddressByte(m_layout.rows[position].address));
    composeRegister(position);
}

void RegisterPage::Compose(QObject *control)
{
    composeRegister(control->property(RegisterIndexProperty).toInt());
}

void RegisterPage::composeRegister(int position)
{
    emit valueComposed(valueOf(position));
}

int32_t RegisterPage::valueOf(int position) const
{
    // The word is built from the row's editors, not from its displays. Cleared rows give 0, the
    // only value ReadRegisterValue also accepts for them.
    const auto spin = [&](int slot) { return editor<IntSpinEdit>(position, slot)->Value(); };
    const auto comboNumber = [&](int slot) { return BinToInt(editor<TCheckedComboBinary>(position, slot)->GetBinaryText()); };
    const auto index = [&](int slot) { return editor<QComboBox>(position, slot)->currentIndex(); };
    const auto checked = [&](int slot) { return editor<QCheckBox>(position, slot)->isChecked(); };

    switch (m_layout.rows[position].kind) {
    case RowKind::Spin:
        return spin(0);
    case RowKind::BitCombo:
        return int32_t(comboNumber(0));
    case RowKind::Mode:
        return ModeValue(index(0), comboNumber(1));
    case RowKind::VencUsSel:
        return VencUsSelValue(index(1), index(0));
    case RowKind::SeqMode:
        return SeqModeValue(spin(0), checked(1));
    case RowKind::CurrentCtrl:
        return CurrentCtrlValue(spin(0), checked(1), spin(2), checked(3));
    case RowKind::Cleared:
        break;
    }
    return 0;
}

void RegisterPage::Copy()
{
    // Every row is copied, not only the selected one, so editors of unselected rows change too.
    for (int position = 0; position < int(m_rows.size()); ++position)
        copyRow(position);
    // Copying fired the change events of other registers; the telegram belongs to the selected one.
    composeRegister(selectedPosition());
}

void RegisterPage::copyRow(int position)
{
    // Item k is checked from bit k of the value: 0b110 checks items 1 and 2 and clears item 0.
    const auto setFlags = [&](int slot, uint32_t bits) {
        auto *combo = editor<TCheckedComboBinary>(position, slot);
        for (int k = 0; k < combo->Items().size(); ++k)
            combo->SetItemChecked(k, (bits >> k) & 1u);
    };
    // Bit-field displays hold binary digits, as SentValueText writes them, and are read back to a
    // number here.
    const auto binary = [&] { return BinToInt(display<QLabel>(position, 0)->text()); };

    switch (m_layout.rows[position].kind) {
    case RowKind::Spin:
        editor<IntSpinEdit>(position, 0)->setValue(decimalOf(display<QLabel>(position, 0)));
        break;
    case RowKind::BitCombo:
        setFlags(0, binary());
        break;
    case RowKind::Mode: {
        // The MODE display is split into ramp mode and flags, the inverse of the ModeValue call in
        // valueOf.
        const ModeFields fields = ModeFieldsOf(binary());
        editor<QComboBox>(position, 0)->setCurrentIndex(fields.rampMode);
        setFlags(1, fields.flags);
        break;
    }
    case RowKind::VencUsSel: {
        const VencUsSelFields fields = VencUsSelFieldsOf(binary());
        editor<QComboBox>(position, 0)->setCurrentIndex(fields.angle);
        editor<QComboBox>(position, 1)->setCurrentIndex(fields.microstep);
        break;
    }
    case RowKind::SeqMode:
        editor<IntSpinEdit>(position, 0)->setValue(decimalOf(display<QLabel>(position, 0)));
        // The stop flag is copied from its LED and is checked only when that LED is cyan.
        editor<QCheckBox>(position, 1)->setChecked(lit(display<TODLedLittle>(position, 1)));
        break;
    case RowKind::CurrentCtrl:
        for (int line = 0; line < 2; ++line) {
            editor<IntSpinEdit>(position, 2 * line)->setValue(decimalOf(display<QLabel>(position, 2 * line)));
            editor<QCheckBox>(position, 2 * line + 1)->setChecked(lit(display<TODLedLittle>(position, 2 * line + 1)));
        }
        break;
    case RowKind::Cleared:
        break;
    }
}

void RegisterPage::ShowSent(int position, int32_t value)
{
    const RegisterRow &row = m_layout.rows[position];
    const RegisterInfo &reg = RegisterAt(row.address);
    if (reg.actual != ActualSource::Send)
        return; // the poll shows it, or nothing does

    if (row.kind == RowKind::CurrentCtrl) {
        // The two currents and their flags as the word sent holds them; the editors may have
        // changed while the send waited for the board.
        const CurrentCtrlFields sent = CurrentCtrlFieldsOf(uint32_t(value));
        display<QLabel>(position, 0)->setText(QString::number(sent.operation));
        display<TODLedLittle>(position, 1)->setLedColor(FlagLed(sent.operationMD));
        display<QLabel>(position, 2)->setText(QString::number(sent.standby));
        display<TODLedLittle>(position, 3)->setLedColor(FlagLed(sent.standbyMD));
        return;
    }
    // Every Actual value label tagged with this position gets the text. Captions carry -1 and are
    // skipped.
    const QString text = SentValueText(reg, value);
    for (QLabel *label : m_actualValue->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        if (label->property(RegisterIndexProperty).toInt() == position)
            label->setText(text);

    // A send can also change other rows: an AMAX_DMAX value is shown in the A_MAX and D_MAX rows,
    // when this page has them, each formatted by its own register.
    for (int other = 0; other < int(m_layout.rows.size()); ++other) {
        const RegisterRow &otherRow = m_layout.rows[other];
        for (uint8_t address : AlsoSentTo(row.address))
            if (otherRow.address == address)
                display<QLabel>(other, 0)->setText(SentValueText(RegisterAt(address), value));
        // ENC_MODE's decimal-divisor bit chooses the label after the ENC_CONST value.
        if (row.address == Reg::ENC_MODE && otherRow.suffixName)
            m_actualValue->findChild<QLabel *>(QString::fromLatin1(otherRow.suffixName))
                ->setText(EncoderDivisorText(value));
    }
}
