/*
 * Moves plain text between Qt's clipboard and the program's byte strings, and passes on change
 * notices.
 */
#include "toolkit/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "toolkit/internal.h"

namespace quillon::tk {

bool clipboard_put_text(const std::string& bytes) {
    QClipboard* c = QGuiApplication::clipboard();
    if (c == nullptr) {
        return false;
    }
    // Going through c_str ends the text at its first NUL; bytes after it do not reach the
    // clipboard.
    c->setText(to_qt(std::string_view(bytes.c_str())));
    return true;
}

std::optional<std::string> clipboard_text() {
    QClipboard* c = QGuiApplication::clipboard();
    const QMimeData* m = c != nullptr ? c->mimeData() : nullptr;
    if (m == nullptr || !m->hasText()) {
        return std::nullopt;
    }
    std::string bytes = from_qt(m->text());
    // Without a NUL, find returns npos and substr keeps the whole text.
    return bytes.substr(0, bytes.find('\0'));
}

bool clipboard_has_text() {
    QClipboard* c = QGuiApplication::clipboard();
    const QMimeData* m = c != nullptr ? c->mimeData() : nullptr;
    return m != nullptr && m->hasText();
}

void set_clipboard_change_hook(std::function<void()> hook) {
    // Kept between calls so that a new hook replaces the previous one instead of running beside
    // it.
    static QMetaObject::Connection connection;
    QObject::disconnect(connection);
    QClipboard* c = QGuiApplication::clipboard();
    if (c == nullptr || !hook) {
        return;
    }
    connection = QObject::connect(c, &QClipboard::dataChanged, c, std::move(hook));
}

std::string selected_text(std::size_t maxBytes) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    QString text;
    if (clipboard->supportsSelection())
        text = clipboard->text(QClipboard::Selection);
    if (text.trimmed().isEmpty())
        text = clipboard->text(QClipboard::Clipboard);
    text = text.trimmed();
    if (const qsizetype eol = text.indexOf('\n'); eol >= 0)
        text = text.left(eol).trimmed();
    // The limit counts UTF-8 bytes, but the text is shortened by UTF-16 units. Both halves of a
    // surrogate pair go together, so no half character is left.
    while (static_cast<std::size_t>(text.toUtf8().size()) > maxBytes)
        text.chop(text.size() >= 2 && text.back().isLowSurrogate() ? 2 : 1);
    return text.toStdString();
}

}  // namespace quillon::tk
