/*
 * Copy and paste run as fixed sequences of port calls. Copy opens, empties, reserves, puts and
 * closes, while paste opens, reads, closes and then hands the text to the search. Once open has
 * succeeded, every return path closes the port again.
 */
#include "entryview/core/clipboard_ops.h"

#include <new>

namespace quillon {

std::string text_before_nul(const std::string& bytes) {
    // Without a NUL, find gives npos and substr takes the whole string.
    return bytes.substr(0, bytes.find('\0'));
}

std::string with_lf_line_ends(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // A CR goes only when an LF follows directly: "a\r\nb\rc" becomes "a\nb\rc".
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

void copy_text_to_clipboard(ClipboardPort& port, const std::string& text) {
    if (!port.open()) {
        return;
    }
    if (!port.empty()) {
        port.close();
        return;
    }
    std::string clip = with_lf_line_ends(text_before_nul(text));
    if (!port.reserve(clip.size())) {
        port.error_box(kClipboardNoMemory);
        port.close();
        return;
    }
    // No return here: the port must still be closed, so a second box may follow.
    if (!port.put_text(clip)) {
        port.error_box(kClipboardPutFailed);
    }
    if (!port.close()) {
        port.error_box(kClipboardCloseFailed);
    }
}

void copy_selection(ClipboardPort& port, const std::function<std::string()>& selection,
                    const std::function<void()>& noMemory) {
    // The selection is fetched before the port is opened, so running out of memory here leaves the
    // clipboard's old content in place.
    std::string text;
    try {
        text = selection();
    } catch (const std::bad_alloc&) {
        noMemory();
        return;
    }
    copy_text_to_clipboard(port, text);
}

void paste_text(ClipboardPort& port, const std::function<void(const std::string&)>& search) {
    if (!port.open()) {
        return;
    }
    std::optional<std::string> clip = port.text();
    if (!clip) {
        port.close();
        port.error_box(kClipboardNoText);
        return;
    }
    std::string text;
    try {
        text = text_before_nul(*clip);
    } catch (const std::bad_alloc&) {
        port.error_box(kPasteNoMemory);
        port.close();
        return;
    }
    if (!port.close()) {
        port.error_box(kClipboardCloseFailed);
    }
    // Reached even after a failed close, since the text is already held here. Calling an empty
    // std::function would throw.
    if (search) {
        search(text);
    }
}

}  // namespace quillon
