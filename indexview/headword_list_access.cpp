/*
 * Answers a screen reader's queries about a headword list from the list's live state. The model
 * holds only the window handle and looks the state up for each query that depends on it, so it
 * never keeps a pointer to state that the window may have released. When the lookup fails it
 * reports no rows, no selection and empty names.
 */
#include "indexview/headword_list_access.h"

#include <memory>

#include "bookdata/codepage.h"
#include "indexview/headword_list.h"
#include "toolkit/accessible.h"
#include "toolkit/window.h"

namespace quillon {

namespace {

class HeadwordListAccess : public tk::AccessibleModel {
  public:
    explicit HeadwordListAccess(tk::Win list) : list_(list) {}

    tk::AccessRole role() const override { return tk::AccessRole::List; }
    std::string name() const override {
        const HeadwordListState* s = state();
        // The parent handle was stored when the list was created, so it is checked before its
        // title is read.
        return s != nullptr && tk::is_window(s->parent) ? tk::title(s->parent) : std::string();
    }
    int row_count() const override {
        const HeadwordListState* s = state();
        return s != nullptr ? s->rows.row_count() : 0;
    }
    std::string row_name(int row) const override {
        const HeadwordListState* s = state();
        // Indexes come from outside the list, so they are checked before the row reader sees them.
        if (s == nullptr || row < 0 || row >= s->rows.row_count()) {
            return {};
        }
        // Reading a row for a listener must not move anything the user sees.
        RowTextFn read = s->peekText != nullptr ? s->peekText : s->rowText;
        auto text = read != nullptr ? read(row, s->client) : std::nullopt;
        return text ? strdupcnv(*text) : std::string();
    }
    int selected_row() const override {
        const HeadwordListState* s = state();
        return s != nullptr ? s->rows.selected_row() : -1;
    }
    bool row_shown(int row) const override {
        const HeadwordListState* s = state();
        if (s == nullptr || row < s->rows.top_row()) {
            return false;
        }
        const long long k = static_cast<long long>(row) - s->rows.top_row();
        // A row counts as shown if its first pixel line is inside the client area: with 16-pixel
        // lines and height 200, the twelfth row below the top starts at 192 and still counts.
        return k * s->lineHeight < tk::client_rect(list_).height();
    }
    tk::Rect row_rect(int row) const override {
        const HeadwordListState* s = state();
        if (s == nullptr) {
            return {};
        }
        // In client coordinates: with top row 10 and 16-pixel lines, row 13 spans 48 to 64. Rows
        // above the top row get negative positions.
        const int top = (row - s->rows.top_row()) * s->lineHeight;
        return tk::Rect{top, 0, top + s->lineHeight, tk::client_rect(list_).right};
    }

  private:
    const HeadwordListState* state() const { return headword_list_state(list_); }
    tk::Win list_;
};

}  // namespace

void attach_headword_list_access(tk::Win list) {
    // Any other window keeps the accessibility model it has.
    if (headword_list_state(list) != nullptr) {
        tk::set_accessible_model(list, std::make_shared<HeadwordListAccess>(list));
    }
}

}  // namespace quillon
