/*
 * Keeps a field's text to characters the display can show, and converts that text to display
 * bytes. validate() never rejects input; it rewrites what does not fit and moves the cursor to
 * match.
 */
#include "toolkit/field_characters.h"

#include "bookdata/codepage.h"
#include "bookdata/transliteration.h"
#include "bookdata/typed_display.h"
#include "toolkit/internal.h"

namespace quillon::tk {

namespace {

// A character that maps to byte 0x80 counts as unfit and is rewritten; U+FFFD passes as it is.
bool is_display_character(char32_t c) {
    int b = unicode_to_display(c);
    return (b >= 0 && b != 0x80) || c == 0xFFFD;
}

}  // namespace

QValidator::State DisplayCharacters::validate(QString& input, int& pos) const {
    const QList<uint> chars = input.toUcs4();
    bool plain = true;
    for (char32_t c : chars) {
        if (!is_display_character(c)) {
            plain = false;
            break;
        }
    }
    if (plain) {
        return Acceptable;
    }
    QString out;
    int outPos = -1;
    int at = 0;  // UTF-16 offset in `input` of the character read next
    for (char32_t c : chars) {
        // Replacements can change the length, so the cursor is recorded in output units when
        // reading reaches it; if that never happens, it goes to the end.
        if (outPos < 0 && at >= pos) {
            outPos = static_cast<int>(out.size());
        }
        // Characters above U+FFFF take two UTF-16 units, the unit `pos` counts in.
        at += c > 0xFFFF ? 2 : 1;
        if (!is_combining_mark(c)) {
            out += to_qt(typed_display_form(c));
            continue;
        }
        // A mark joins the letter before it, where the code pages have the
        // pair; otherwise it is left off.
        if (!out.isEmpty() && out.back().unicode() < 0x80) {
            int b = typed_display_composed(static_cast<char>(out.back().unicode()), c);
            if (b >= 0) {
                out.back() =
                    QChar(static_cast<char16_t>(display_to_unicode(static_cast<std::uint8_t>(b))));
            }
        }
    }
    input = out;
    pos = outPos < 0 ? static_cast<int>(out.size()) : outPos;
    return Acceptable;
}

std::string field_display_bytes(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    return utf8_typed_to_display(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace quillon::tk
