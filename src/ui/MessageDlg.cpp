// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MessageDlg.h"

#include "print/DisplayText.h"
#include "ui/ButtonGlyphs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace zarn {

namespace {

MessageDlgTexts& textsStore() {
    // A function-local static is made on first use and shared by every message dialog;
    // setMessageDlgTexts replaces it as a whole.
    static MessageDlgTexts texts;
    return texts;
}

MessageHelpHandler& helpHandlerStore() {
    static MessageHelpHandler handler;
    return handler;
}

// Indexed by the DialogButton value, so its order must match that enum; each name becomes its
// button's object name.
constexpr std::array<const char*, MessageButtonCount> ButtonNames = {
    "Yes", "No",      "OK",       "Cancel", "Abort", "Retry", "Ignore",
    "All", "NoToAll", "YesToAll", "Help",   "Close", "Custom"};

// a * b / c rounded to the nearest integer, as the window system's MulDiv does.
int mulDiv(int a, int b, int c) {
    // std::lround rounds halves away from zero: mulDiv(10, 7, 4) is 17.5, giving 18.
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

constexpr int TextFlags = Qt::TextWordWrap | Qt::TextExpandTabs | Qt::AlignLeft | Qt::AlignTop;

// Line breaks of the program's texts are CR (sometimes CR LF).
QString messageText(std::string_view bytes) {
    QString text = toDisplay(bytes);
    // CR LF is replaced first so that it becomes one line break, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QRect screenGeometry() {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->geometry();
    // Without a primary screen, a 1024 by 768 screen is assumed for wrapping and centring.
    return QRect(0, 0, 1024, 768);
}

// A label that draws its text with exactly the flags it was measured with, so that the
// wrapping the dialog computed is the wrapping the user sees.
class MessageText : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        // Draws with the same TextFlags that boundingRect measured, over the whole label; QLabel's
        // own painting is not used.
        p.drawText(rect(), TextFlags, text());
    }
};

} // namespace

void setMessageDlgTexts(const MessageDlgTexts& texts) {
    textsStore() = texts;
}
const MessageDlgTexts& messageDlgTexts() {
    return textsStore();
}
void setMessageHelpHandler(MessageHelpHandler handler) {
    helpHandlerStore() = std::move(handler);
}

int TMessageForm::wrapWidth() {
    // Half the screen width, so a 1920-pixel screen wraps the text at 960.
    return screenGeometry().width() / 2;
}

TMessageForm::TMessageForm(std::string_view message, DialogType type, ButtonSet buttons,
                           int helpContext, std::string helpFile, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      helpContext_(helpContext), helpFile_(std::move(helpFile)) {
    setObjectName(QStringLiteral("TMessageForm"));
    const QFont dialogFont = QApplication::font("QMessageBox");
    setFont(dialogFont);
    const QFontMetrics fm(dialogFont);

    // Sizes follow the dialog font: average letter width and line height.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The average width of the 52 letters: an advance of 364 gives w = 7. Horizontal sizes are in
    // quarters of w and vertical ones in eighths of h; with w = 7 and h = 16, hMargin 14, vMargin
    // 16, hSpacing 18, vSpacing 20, buttons 105 by 36, 7 apart.
    const int w = std::max(1, fm.horizontalAdvance(letters) / 52);
    const int h = std::max(1, fm.height());
    const int hMargin = mulDiv(8, w, 4);
    const int vMargin = mulDiv(8, h, 8);
    const int hSpacing = mulDiv(10, w, 4);
    const int vSpacing = mulDiv(10, h, 8);
    const int buttonWidth = mulDiv(60, w, 4);
    const int buttonHeight = mulDiv(18, h, 8);
    const int buttonSpacing = mulDiv(4, w, 4);

    const QString text = messageText(message);
    const QRect textRect = fm.boundingRect(QRect(0, 0, wrapWidth(), 0), TextFlags, text);
    // One pixel is added to the measured width.
    const int tw = textRect.width() + 1;
    const int th = textRect.height();

    const bool hasIcon = type != DialogType::Custom;
    // The icon is 32 by 32 and stands left of the text, hSpacing apart; the block is at least the
    // icon's height.
    const int iconTextWidth = hasIcon ? tw + hSpacing + 32 : tw;
    const int iconTextHeight = hasIcon ? std::max(th, 32) : th;

    int count = 0;
    for (int i = 0; i < MessageButtonCount; ++i)
        count += buttons.has(static_cast<DialogButton>(i)) ? 1 : 0;
    // Two buttons with w = 7 give 2 × 105 + 7 = 217; no buttons give 0.
    const int groupWidth = count == 0 ? 0 : count * buttonWidth + (count - 1) * buttonSpacing;

    const int clientWidth = std::max(iconTextWidth, groupWidth) + 2 * hMargin;
    const int clientHeight = iconTextHeight + buttonHeight + vSpacing + 2 * vMargin;
    // The size is fixed and the dialog is centred on the primary screen; runMessageForm may then
    // move it.
    setFixedSize(clientWidth, clientHeight);
    const QRect screen = screenGeometry();
    move(screen.x() + screen.width() / 2 - clientWidth / 2,
         screen.y() + screen.height() / 2 - clientHeight / 2);

    // The title is chosen by the DialogType value from the stored texts.
    setWindowTitle(toDisplay(messageDlgTexts().dialogTitles[static_cast<size_t>(type)]));

    if (hasIcon) {
        icon_ = new QLabel(this);
        icon_->setObjectName(QStringLiteral("Image"));
        icon_->setPixmap(dialogTypeIcon(type));
        icon_->setGeometry(hMargin, vMargin, 32, 32);
    }
    message_ = new MessageText(text, this);
    message_->setObjectName(QStringLiteral("Message"));
    message_->setWordWrap(true);
    // The text starts right of the icon and its spacing when there is one, otherwise at the left
    // margin.
    message_->setGeometry(iconTextWidth - tw + hMargin, vMargin, tw, th);

    const std::optional<DialogButton> def = defaultButtonOf(buttons);
    const std::optional<DialogButton> esc = escapeButtonOf(buttons);
    // The button group is centred, laid out in the order of the DialogButton values.
    int x = (clientWidth - groupWidth) / 2;
    const int y = iconTextHeight + vMargin + vSpacing;
    for (int i = 0; i < MessageButtonCount; ++i) {
        const auto kind = static_cast<DialogButton>(i);
        if (!buttons.has(kind))
            continue;
        auto* b = new QPushButton(
            toDisplay(messageDlgTexts().buttonCaptions[static_cast<size_t>(i)]), this);
        b->setObjectName(QString::fromLatin1(ButtonNames[static_cast<size_t>(i)]));
        b->setIcon(buttonGlyph(kind));
        b->setGeometry(x, y, buttonWidth, buttonHeight);
        x += buttonWidth + buttonSpacing;
        connect(b, &QPushButton::clicked, this, [this, kind] { buttonClicked(kind); });
        buttons_[static_cast<size_t>(i)] = b;
        // defaultButtonOf and escapeButtonOf choose among the given buttons; only a button that
        // was made is remembered.
        if (def && *def == kind)
            default_ = b;
        if (esc && *esc == kind)
            escape_ = b;
    }
    if (default_) {
        // The default button gets the focus, so Enter answers it.
        default_->setDefault(true);
        default_->setFocus();
    }
}

QPushButton* TMessageForm::button(DialogButton kind) const {
    return buttons_[static_cast<size_t>(kind)];
}

void TMessageForm::buttonClicked(DialogButton kind) {
    if (kind == DialogButton::Help) {
        // Help shows the topic and leaves the question open.
        if (const auto& handler = helpHandlerStore())
            handler(helpContext_, helpFile_);
        return;
    }
    // Any other button closes the dialog with its modal result as the exec() value.
    done(static_cast<int>(modalResultOf(kind)));
}

void TMessageForm::keyPressEvent(QKeyEvent* event) {
    // Escape without modifiers clicks the escape button, or does nothing when there is none;
    // either way the base class does not reject.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (escape_)
            escape_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Closing the window answers like Escape; without such a button it answers Cancel.
void TMessageForm::reject() {
    // Clicking the button gives the same path as a click, so Help as escape button would leave the
    // dialog open.
    if (escape_)
        escape_->click();
    else
        done(static_cast<int>(modal::Cancel));
}

namespace {

ModalResult runMessageForm(QWidget* owner, std::string_view message, DialogType type,
                           ButtonSet buttons, int helpContext, int x, int y,
                           const std::string& helpFile) {
    // Without an owner the active window is the parent; the form lives on the stack and exec()
    // runs it modally.
    TMessageForm form(message, type, buttons, helpContext, helpFile,
                      owner ? owner : QApplication::activeWindow());
    // A negative x or y keeps the centred position on that axis; each axis is moved apart from the
    // other.
    if (x >= 0)
        form.move(x, form.y());
    if (y >= 0)
        form.move(form.x(), y);
    return static_cast<ModalResult>(form.exec());
}

} // namespace

ModalResult messageDlgPosHelp(std::string_view message, DialogType type, ButtonSet buttons,
                              int helpContext, int x, int y, const std::string& helpFile) {
    return runMessageForm(nullptr, message, type, buttons, helpContext, x, y, helpFile);
}

ModalResult messageDlgOver(QWidget* owner, std::string_view message, DialogType type,
                           ButtonSet buttons, int helpContext) {
    return runMessageForm(owner, message, type, buttons, helpContext, -1, -1, {});
}

ModalResult messageDlg(std::string_view message, DialogType type, ButtonSet buttons,
                       int helpContext) {
    return messageDlgPosHelp(message, type, buttons, helpContext, -1, -1);
}

ModalResult messageDlgPos(std::string_view message, DialogType type, ButtonSet buttons,
                          int helpContext, int x, int y) {
    return messageDlgPosHelp(message, type, buttons, helpContext, x, y);
}

void showMessage(std::string_view message) {
    // Custom type has no icon; only an OK button, and its answer is dropped.
    messageDlgPosHelp(message, DialogType::Custom, {DialogButton::Ok}, 0, -1, -1);
}

void showMessagePos(std::string_view message, int x, int y) {
    messageDlgPosHelp(message, DialogType::Custom, {DialogButton::Ok}, 0, x, y);
}

} // namespace zarn
