#include "widgets/WindowPlacement.h"

#include <QEvent>
#include <QWidget>

namespace {

// Lives with its window until the frame has appeared and the window was placed by it.
class FramePlacer : public QObject {
public:
    FramePlacer(QWidget *window, std::function<QPoint()> centre)
        : QObject(window)
        , m_window(window)
        , m_centre(std::move(centre))
    {
        setObjectName(QStringLiteral("FramePlacer"));
        window->installEventFilter(this);
        place();
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) && framed()) {
            place();
            deleteLater();
        }
        return false;
    }

private:
    bool framed() const { return m_window->frameGeometry().size() != m_window->size(); }
    void place() { m_window->move(CentredFramePosition(m_centre(), m_window->frameGeometry().size())); }

    QWidget *m_window;
    std::function<QPoint()> m_centre;
};

} // namespace

QPoint CentredFramePosition(QPoint centre, QSize frame)
{
    return {centre.x() - frame.width() / 2, centre.y() - frame.height() / 2};
}

QPoint FrameCentre(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    return {frame.x() + frame.width() / 2, frame.y() + frame.height() / 2};
}

void CentreFrameOn(QWidget *window, const std::function<QPoint()> &centre)
{
    CancelCentring(window);
    new FramePlacer(window, centre);
}

void CancelCentring(QWidget *window)
{
    delete window->findChild<FramePlacer *>(QStringLiteral("FramePlacer"), Qt::FindDirectChildrenOnly);
}
