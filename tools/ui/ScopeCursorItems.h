// The scope's two cursors on its chart: vertical lines labelled t1 and t2 that the mouse drags
// along the time axis. While a cursor is held, the chart's own dragging stands still. Which
// cursor a press takes is CursorGrabbed's rule (ScopeCursors).
#pragma once

#include <QObject>
#include <array>
#include <optional>

class QCPItemStraightLine;
class QCPItemText;
class QCustomPlot;
class QMouseEvent;

class ScopeCursorItems : public QObject {
    Q_OBJECT
public:
    // How near (pixels) to a cursor a press takes hold of it.
    static constexpr double GrabPixels = 6;

    explicit ScopeCursorItems(QCustomPlot *plot);

    bool visible() const { return m_visible; }
    // Shown, the cursors stand at a third and two thirds of the time in view when they were not
    // placed yet or have left the view.
    void setVisible(bool visible);
    const std::array<double, 2> &timesMs() const { return m_timesMs; }
    void setTimesMs(double firstMs, double secondMs);

signals:
    // A cursor was placed or dragged.
    void moved();

private:
    void pressed(QMouseEvent *event);
    void dragged(QMouseEvent *event);
    void released();
    void place();

    QCustomPlot *m_plot;
    std::array<QCPItemStraightLine *, 2> m_lines;
    std::array<QCPItemText *, 2> m_labels;
    std::array<double, 2> m_timesMs{};
    bool m_placed = false;
    bool m_visible = false;
    std::optional<int> m_held;
};
