// The bit-field check combo: a read-only binary text with one digit per bit (the last item's bit
// leftmost, item 0's rightmost) and a drop-down list with one check box per bit, captioned with the
// bit's meaning. The owner reads the digits with GetBinaryText and hears of every change by OnChange.
#pragma once

#include <QColor>
#include <QFrame>
#include <QStringList>

class QAction;
class QLineEdit;
class QListWidget;
class QMenu;
class QToolButton;

class TCheckedComboBinary : public QFrame {
    Q_OBJECT
public:
    explicit TCheckedComboBinary(QWidget *parent = nullptr);

    // Item i stands for bit i of the binary text. Setting the items clears every check, quietly.
    QStringList Items() const { return m_items; }
    void setItems(const QStringList &items);

    bool Sorted() const { return m_sorted; }
    void setSorted(bool sorted);

    // 0 is an ordinary one-column list.
    int Columns() const { return m_columns; }
    void setColumns(int columns);

    // Visible rows of the drop-down, 2 to 10; other values are ignored.
    int DropDownLines() const { return m_dropDownLines; }
    void setDropDownLines(int lines);

    QColor NotFocusColor() const { return m_notFocusColor; }
    void setNotFocusColor(const QColor &color);

    // Captions of the list menu's two entries; they take effect at the next opening.
    QString CapSelectAll() const { return m_capSelectAll; }
    void setCapSelectAll(const QString &caption) { m_capSelectAll = caption; }
    QString CapDeSelectAll() const { return m_capDeSelectAll; }
    void setCapDeSelectAll(const QString &caption) { m_capDeSelectAll = caption; }

    // The first item with the most characters; the drop-down is as wide as its caption.
    int LongestItemIndex() const { return m_longestItemIndex; }

    // Set when the drop-down closed with the cursor on the drop button: the press that closed the
    // list must not open it again, so the next OpenDropDown only clears it.
    bool CloseClickGuard() const { return m_closeClickGuard; }

    QString GetBinaryText() const;

    // Raises OnChange for every index below the item count, even when the state stays the same.
    void SetItemChecked(int Index, bool Checked);
    bool ItemChecked(int Index) const;

    bool isDroppedDown() const;

    // What a press on the drop button does.
    void OpenDropDown();

signals:
    void OnChange(TCheckedComboBinary *sender);
    void OnEnter(TCheckedComboBinary *sender);
    void OnExit(TCheckedComboBinary *sender);
    void OnClick(TCheckedComboBinary *sender);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void itemsChanged();
    void UpdateBinaryText();
    void checkToggled();
    void setAllChecked(bool checked);
    void setCheckQuietly(int index, bool checked);
    void layoutParts();
    void arrangeColumns();
    int itemHeight() const;
    void paintTextField(const QColor &color);
    void takeGuardFromCursor(QPoint globalCursor);
    void closeByPress(QPoint globalPress);

    QStringList m_items;
    bool m_sorted = false;
    int m_columns = 0;
    int m_dropDownLines = 2;
    int m_longestItemIndex = 0;
    QColor m_notFocusColor = Qt::white;
    QString m_capSelectAll;
    QString m_capDeSelectAll;
    bool m_closeClickGuard = false;

    QLineEdit *m_text = nullptr;
    QToolButton *m_button = nullptr;
    QWidget *m_dropDown = nullptr;
    QListWidget *m_list = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_selectAll = nullptr;
    QAction *m_deselectAll = nullptr;
};
