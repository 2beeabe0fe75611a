#include "calc/ExpressionIndex.h"

bool IsOperatorChar(QChar c)
{
    return OperatorChars.contains(c);
}

ExpressionIndex::ExpressionIndex(QStringView text)
    : m_text(text)
    , m_next(size_t(text.size()) + 1)
    , m_closing(size_t(text.size()), -1)
{
    const auto size = int32_t(text.size());
    Next next;
    for (int32_t &position : next.op)
        position = size;
    next.open = size;
    m_next[size_t(size)] = next;
    for (int32_t i = size - 1; i >= 0; --i) {
        const qsizetype kind = OperatorChars.indexOf(text[i]);
        if (kind >= 0)
            next.op[kind] = i;
        else if (text[i] == u'(')
            next.open = i;
        m_next[size_t(i)] = next;
    }

    // The ")" that brings the depth counted from a "(" back to 0 is the one that closes the
    // innermost "(" still open, whatever stands before that "(".
    std::vector<int32_t> open;
    for (int32_t i = 0; i < size; ++i) {
        if (text[i] == u'(') {
            open.push_back(i);
        } else if (text[i] == u')' && !open.empty()) {
            m_closing[size_t(open.back())] = i;
            open.pop_back();
        }
    }
}

int ExpressionIndex::firstOpen(int begin, int end) const
{
    const int open = m_next[size_t(begin)].open;
    return open < end ? open : -1;
}

int ExpressionIndex::closing(int open, int end) const
{
    if (open < 0 || open >= m_text.size())
        return -1;
    const int close = m_closing[size_t(open)];
    return close < end ? close : -1;
}

int ExpressionIndex::findOperator(int begin, int end, int limit) const
{
    const Next &next = m_next[size_t(begin)];
    int p = -1;
    for (int kind = 0; kind < 5; ++kind) {
        p = next.op[kind] < end ? next.op[kind] : -1;
        const bool signKind = kind < 2;
        if (signKind && p >= 0 && (p == begin || IsOperatorChar(m_text[p - 1])))
            p = -1;
        if (p >= 0 && p < limit)
            return p;
    }
    // p is the first "^": a trailing one of a text without "(" still splits.
    return p == limit ? p : -1;
}
