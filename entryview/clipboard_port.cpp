#include "entryview/clipboard_port.h"

#include "toolkit/clipboard.h"
#include "toolkit/dialog.h"

namespace quillon {

namespace {

// The toolkit keeps the clipboard open only for the one call that puts or
// reads text, so opening, emptying, making room and closing cannot fail.
class ToolkitClipboard : public ClipboardPort {
  public:
    bool open() override { return true; }
    bool empty() override { return true; }
    bool reserve(std::size_t) override { return true; }
    bool put_text(const std::string& bytes) override { return tk::clipboard_put_text(bytes); }
    std::optional<std::string> text() override { return tk::clipboard_text(); }
    bool close() override { return true; }
    void error_box(const std::string& message) override { tk::error_box(message); }
};

}  // namespace

ClipboardPort& toolkit_clipboard() {
    static ToolkitClipboard clipboard;
    return clipboard;
}

}  // namespace quillon
