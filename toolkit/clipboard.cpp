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
    return bytes.substr(0, bytes.find('\0'));
}

}  // namespace quillon::tk
