// The C runtime's number format of a locale with a decimal comma, for as long as the object
// lives; the format before is restored afterwards.
#pragma once

#include <clocale>
#include <string>

class CommaNumericLocale {
public:
    CommaNumericLocale()
        : m_saved(std::setlocale(LC_NUMERIC, nullptr))
    {
        for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
            if (std::setlocale(LC_NUMERIC, name)) {
                m_active = true;
                break;
            }
    }
    ~CommaNumericLocale() { std::setlocale(LC_NUMERIC, m_saved.c_str()); }
    CommaNumericLocale(const CommaNumericLocale &) = delete;
    CommaNumericLocale &operator=(const CommaNumericLocale &) = delete;

    // False when the system has no such locale.
    bool active() const { return m_active; }

private:
    std::string m_saved;
    bool m_active = false;
};
