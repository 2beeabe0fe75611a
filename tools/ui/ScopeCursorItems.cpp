#include "tools/ui/ScopeCursorItems.h"

#include "tools/ScopeCursors.h"

#include <qcustomplot.h>

ScopeCursorItems::ScopeCursorItems(QCustomPlot *plot)
    : QObject(plot)
    , m_plot(plot)
{
    const std::array<Qt::PenStyle, 2> styles{Qt::DashLine, Qt::DashDotLine};
    for (size_t c = 0; c < 2; ++c) {
        auto *line = new QCPItemStraightLine(plot);
        line->setPen(QPen(QColor(0x40, 0x40, 0x40), 1, styles[c]));
        line->setSelectable(false);
        line->setVisible(false);
        // From the chart's top to its bottom, whatever the value axis shows.
        for (QCPItemPosition *point : {line->point1, line->point2}) {
            point->setTypeX(QCPItemPosition::ptPlotCoords);
            point->setTypeY(QCPItemPosition::ptAxisRectRatio);
            point->setAxisRect(plot->axisRect());
        }
        auto *label = new QCPItemText(plot);
        label->setText(QStringLiteral("t%1").arg(c + 1));
        label->setPositionAlignment(Qt::AlignTop | Qt::AlignHCenter);
        label->position->setTypeX(QCPItemPosition::ptPlotCoords);
        label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
        label->position->setAxisRect(plot->axisRect());
        label->setPadding(QMargins(2, 1, 2, 1));
        label->setBrush(QBrush(Qt::white));
        label->setSelectable(false);
        label->setVisible(false);
        m_lines[c] = line;
        m_labels[c] = label;
    }
    connect(plot, &QCustomPlot::mousePress, this, &ScopeCursorItems::pressed);
    connect(plot, &QCustomPlot::mouseMove, this, &ScopeCursorItems::dragged);
    connect(plot, &QCustomPlot::mouseRelease, this, &ScopeCursorItems::released);
}

void ScopeCursorItems::setVisible(bool visible)
{
    m_visible = visible;
    const QCPRange view = m_plot->xAxis->range();
    const auto inView = [&view](double ms) { return view.contains(ms / 1000); };
    if (visible && (!m_placed || !inView(m_timesMs[0]) || !inView(m_timesMs[1])))
        setTimesMs((view.lower + view.size() / 3) * 1000, (view.lower + 2 * view.size() / 3) * 1000);
    for (size_t c = 0; c < 2; ++c) {
        m_lines[c]->setVisible(visible);
        m_labels[c]->setVisible(visible);
    }
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void ScopeCursorItems::setTimesMs(double firstMs, double secondMs)
{
    m_timesMs = {firstMs, secondMs};
    m_placed = true;
    place();
    emit moved();
}

void ScopeCursorItems::place()
{
    for (size_t c = 0; c < 2; ++c) {
        const double seconds = m_timesMs[c] / 1000;
        m_lines[c]->point1->setCoords(seconds, 0);
        m_lines[c]->point2->setCoords(seconds, 1);
        m_labels[c]->position->setCoords(seconds, 0);
    }
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void ScopeCursorItems::pressed(QMouseEvent *event)
{
    if (!m_visible || event->button() != Qt::LeftButton)
        return;
    const std::array<double, 2> xs{m_plot->xAxis->coordToPixel(m_timesMs[0] / 1000),
                                   m_plot->xAxis->coordToPixel(m_timesMs[1] / 1000)};
    m_held = CursorGrabbed(event->position().x(), xs, GrabPixels);
    // Asked before the chart sees the press: held, it does not start dragging the view.
    if (m_held)
        m_plot->setInteraction(QCP::iRangeDrag, false);
}

void ScopeCursorItems::dragged(QMouseEvent *event)
{
    if (!m_held)
        return;
    m_timesMs[size_t(*m_held)] = m_plot->xAxis->pixelToCoord(event->position().x()) * 1000;
    place();
    emit moved();
}

void ScopeCursorItems::released()
{
    if (!m_held)
        return;
    m_held.reset();
    m_plot->setInteraction(QCP::iRangeDrag, true);
}
