#include "widgets/KRVLMsgBox.h"

#include "widgets/Application.h"
#include "text/MessageLayout.h"
#include "widgets/WindowPlacement.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <array>
#include <memory>
#include <stdexcept>

namespace {

// Kept for the life of the process: a caption is measured the first time its button is needed.
std::array<int, MessageButtonCount> ButtonCaptionWidths{};

QStyle::StandardPixmap iconFor(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return QStyle::SP_MessageBoxWarning;
    case MessageKind::Error:
        return QStyle::SP_MessageBoxCritical;
    case MessageKind::Information:
        return QStyle::SP_MessageBoxInformation;
    default:
        return QStyle::SP_MessageBoxQuestion;
    }
}

QRect screenArea()
{
    QWidget *main = ApplicationMainWindow();
    QScreen *screen = main ? main->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

QPushButton *findButton(const TMessageForm *form, std::optional<MessageButton> button)
{
    return button ? form->findChild<QPushButton *>(MessageButtonName(*button)) : nullptr;
}

} // namespace

TMessageForm::TMessageForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
}

QString TMessageForm::dialogText() const
{
    return DialogText(windowTitle(), m_text, m_buttons);
}

void TMessageForm::reject()
{
    done(MessageResultClosed);
}

void TMessageForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_C && event->modifiers() == Qt::ControlModifier) {
        RunHandler([this] { copyToClipboard(); });
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Escape presses the cancel button; without one it does nothing.
        if (QPushButton *cancel = findButton(this, CancelButton(m_buttons)))
            cancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TMessageForm::copyToClipboard()
{
    QApplication::beep();
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        throw std::runtime_error("Cannot open clipboard");
    clipboard->setText(dialogText());
}

QPoint AverageCharSize(const QFont &font)
{
    const QFontMetrics metrics(font);
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QRect run = metrics.boundingRect(QRect(), Qt::TextSingleLine, alphabet);
    return QPoint(run.width() / 52, run.height());
}

int ButtonCaptionWidth(MessageButton button)
{
    return ButtonCaptionWidths[int(button)];
}

TMessageForm *BuildMessageForm(const QString &Text, MessageKind Kind, MessageButtons Buttons)
{
    auto *form = new TMessageForm(ApplicationMainWindow());
    form->setFont(QApplication::font("QMessageBox"));
    form->setLayoutDirection(QApplication::layoutDirection());
    form->setButtons(Buttons);

    const QPoint du = AverageCharSize(form->font());
    const QFontMetrics metrics(form->font());
    const QList<MessageButton> selected = SelectedButtons(Buttons);

    int widestCaption = 0;
    for (MessageButton b : selected) {
        int &width = ButtonCaptionWidths[int(b)];
        if (width == 0)
            width = metrics.size(Qt::TextShowMnemonic | Qt::TextSingleLine, MessageButtonCaption(b)).width() + 8;
        widestCaption = std::max(widestCaption, width);
    }

    const QRect screen = screenArea();
    const int textFlags = Qt::TextWordWrap | Qt::TextExpandTabs | Qt::AlignLeft | Qt::AlignTop;
    const QString lines = MessageLines(Text);
    const QSize text = metrics.boundingRect(QRect(0, 0, screen.width() / 2, 0), textFlags, lines).size();

    MessageLayoutInput in;
    in.units = {du.x(), du.y()};
    in.text = text;
    in.hasIcon = MessageKindHasIcon(Kind);
    in.buttonCount = int(selected.size());
    in.widestCaption = widestCaption;
    in.rightToLeft = form->layoutDirection() == Qt::RightToLeft;
    const MessageLayout layout = LayoutMessage(in);

    form->setFixedSize(layout.client);
    CentreFrameOn(form, [screen] { return QPoint(screen.x() + screen.width() / 2, screen.y() + screen.height() / 2); });
    form->setWindowTitle(MessageKindCaption(Kind, ApplicationTitle()));

    if (in.hasIcon) {
        auto *image = new QLabel(form);
        image->setObjectName(QStringLiteral("Image"));
        image->setPixmap(form->style()->standardIcon(iconFor(Kind), nullptr, form).pixmap(MessageIconSize));
        image->setGeometry(layout.icon);
    }

    form->Message = new QLabel(form);
    form->Message->setObjectName(QStringLiteral("Message"));
    form->Message->setTextFormat(Qt::PlainText);
    form->Message->setWordWrap(true);
    form->Message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->Message->setText(lines);
    form->setText(Text);
    form->Message->setGeometry(layout.message);

    const std::optional<MessageButton> defaultButton = DefaultButton(Buttons);
    for (qsizetype i = 0; i < selected.size(); ++i) {
        const MessageButton b = selected[i];
        auto *button = new QPushButton(MessageButtonCaption(b), form);
        button->setObjectName(MessageButtonName(b));
        button->setGeometry(QRect(layout.buttons[i], layout.button));
        if (b == MessageButton::Help) {
            QObject::connect(button, &QPushButton::clicked, form,
                             [form] { emit form->helpRequested(form->HelpContext); });
        } else {
            const int result = MessageButtonResult(b);
            QObject::connect(button, &QPushButton::clicked, form, [form, result] { form->done(result); });
        }
        if (defaultButton == b) {
            button->setDefault(true);
            button->setFocus();
        }
    }
    return form;
}

int ShowMessageBoxAt(const QString &Text, MessageKind Kind, MessageButtons Buttons, int HelpContext, int X,
                     int Y, const QString &HelpFile)
{
    const std::unique_ptr<TMessageForm> form(BuildMessageForm(Text, Kind, Buttons));
    form->HelpContext = HelpContext;
    form->HelpFile = HelpFile;
    if (X >= 0)
        form->move(X, form->y());
    if (Y >= 0)
        form->move(form->x(), Y);
    if (X < 0 && Y < 0) {
        if (QWidget *main = ApplicationMainWindow())
            CentreFrameOn(form.get(), [main] { return FrameCentre(main); });
    }
    return form->exec();
}

int ShowMessageBox(const QString &Text, MessageKind Kind, MessageButtons Buttons, int HelpContext)
{
    return ShowMessageBoxAt(Text, Kind, Buttons, HelpContext, -1, -1, QString());
}

void ShowOkMessage(const QString &Text, MessageKind Kind)
{
    ShowMessageBox(Text, Kind, ButtonSet({MessageButton::OK}), 0);
}
