#pragma once
// Copy and Paste through the clipboard, without windows: the steps, their
// order and the messages of every failure. The window layer implements
// ClipboardPort on the toolkit; tests use a port that fails at a chosen step.
// Clipboard text is plain display-code-page bytes, up to its first NUL, with
// LF line ends.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace quillon {

inline constexpr const char* kClipboardNoMemory = "Can't allocate clipboard memory.";
inline constexpr const char* kClipboardPutFailed = "Error putting text onto clipboard.";
inline constexpr const char* kClipboardCloseFailed = "Error closing the clipboard.";
inline constexpr const char* kClipboardNoText = "Could not get text from clipboard.";
inline constexpr const char* kPasteNoMemory = "Can't allocate memory.";

class ClipboardPort {
  public:
    virtual ~ClipboardPort() = default;
    virtual bool open() = 0;
    virtual bool empty() = 0;
    // Room for `bytes` bytes of clipboard text.
    virtual bool reserve(std::size_t bytes) = 0;
    virtual bool put_text(const std::string& bytes) = 0;
    // The clipboard's text up to its first NUL, or none.
    virtual std::optional<std::string> text() = 0;
    virtual bool close() = 0;
    // The toolkit's error box.
    virtual void error_box(const std::string& message) = 0;
};

// The text up to its first NUL.
std::string text_before_nul(const std::string& bytes);

// The text with each CR LF made an LF, the line end of this platform's
// terminals and editors.
std::string with_lf_line_ends(const std::string& text);

// Puts `text` (cut at a NUL, CR LF made LF) on the clipboard in place of
// what it held.
void copy_text_to_clipboard(ClipboardPort& port, const std::string& text);

// Copy in an entry window: `selection` gives the whole selected text (with
// CR LF between text lines). When it cannot be had for lack of memory,
// `noMemory` tells the user and nothing else happens.
void copy_selection(ClipboardPort& port, const std::function<std::string()>& selection,
                    const std::function<void()>& noMemory);

// Paste in a headword list: the clipboard's text, up to a NUL, is handed to
// `search` (the list's search, when it has one).
void paste_text(ClipboardPort& port, const std::function<void(const std::string&)>& search);

}  // namespace quillon
