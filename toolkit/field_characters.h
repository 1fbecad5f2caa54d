#pragma once
// Toolkit internal: what a text field holds. Whatever enters a field (typed
// keys, Paste, the middle button, a drop, an input method) is put in display
// characters at once: a character Windows-1252 lacks takes its close form
// (bookdata/typed_display.h), shown as it will be looked up, and one without
// a close form is shown as U+FFFD, the field's form of display byte 0x80.

#include <QString>
#include <QValidator>

#include <string>

namespace quillon::tk {

// The validator a field sets; it changes the text, never refuses it.
class DisplayCharacters : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// The field's text in display bytes (U+FFFD as 0x80).
std::string field_display_bytes(const QString& text);

}  // namespace quillon::tk
