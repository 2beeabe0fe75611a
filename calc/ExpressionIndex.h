// Where a prepared text splits. Every part the evaluator splits off is a contiguous range of the
// text, so the next position of each operator character and of "(", and the ")" that closes each
// "(", are worked out once per text; after that every split rule answers for any range at once.
// Positions here are 0-based indexes into the text; a range is [begin, end); -1 means "none".
#pragma once

#include <QStringView>
#include <cstdint>
#include <vector>

// The operator characters in the order they are searched: the first kind found before the limit
// is where a text splits.
inline constexpr QStringView OperatorChars = u"+-*/^";

bool IsOperatorChar(QChar c);

class ExpressionIndex {
public:
    // The text must outlive the index.
    explicit ExpressionIndex(QStringView text);

    QStringView text() const { return m_text; }

    // The first "(" in the range.
    int firstOpen(int begin, int end) const;

    // The ")" that closes the "(" at open, counting nested pairs, when it lies before end.
    int closing(int open, int end) const;

    // The operator the range splits at when the first "(" (or, without one, the last character)
    // is at limit: the first occurrence of "+", else of "-", "*", "/", "^" that lies before
    // limit. Only a character's first occurrence in the range counts, and a "+" or "-" at the
    // start of the range or right after an operator is a sign, which hides that character's
    // later occurrences too. A "^" at limit itself is returned as well (a trailing "^").
    int findOperator(int begin, int end, int limit) const;

private:
    // The next position at or after a given one of each operator character and of "(".
    struct Next {
        int32_t op[5];
        int32_t open;
    };

    QStringView m_text;
    std::vector<Next> m_next;        // one per position and one past the end
    std::vector<int32_t> m_closing; // per position: the ")" that closes a "(" there, or -1
};
