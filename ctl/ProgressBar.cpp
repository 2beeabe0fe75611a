#include "ctl/ProgressBar.h"

#include "ctl/Console.h"

#include <cstdio>

namespace {
constexpr int BarWidth = 30;
constexpr int RedrawMs = 100;
} // namespace

QString ProgressLine(const QString &what, int done, int total)
{
    const int filled = total > 0 ? int(qint64(done) * BarWidth / total) : BarWidth;
    const int percent = total > 0 ? int(qint64(done) * 100 / total) : 100;
    return QStringLiteral("%1 [%2%3] %4 %  %5/%6")
        .arg(what, QString(filled, QLatin1Char('#')), QString(BarWidth - filled, QLatin1Char('-')))
        .arg(percent, 3)
        .arg(done)
        .arg(total);
}

ProgressBar::ProgressBar(QString what, int total)
    : m_what(std::move(what))
    , m_total(total)
    , m_shown(ErrIsTerminal())
{
    if (m_shown)
        draw(0);
}

ProgressBar::~ProgressBar()
{
    finish();
}

void ProgressBar::update(int done)
{
    m_done = done;
    if (m_shown && m_sinceDrawn.elapsed() >= RedrawMs)
        draw(done);
}

void ProgressBar::finish()
{
    if (!m_shown || m_finished)
        return;
    m_finished = true;
    draw(m_done);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void ProgressBar::draw(int done)
{
    const QByteArray line = '\r' + ProgressLine(m_what, done, m_total).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    m_sinceDrawn.start();
}
