#pragma once
// The list font: the one font of every index window's label, search field
// and headword list. It starts as a fixed-pitch Roman face at the desktop's
// text size; a Font menu choice in any part of an index window changes it
// for all of them, and Save Settings keeps a choice that differs from the
// starting font.

#include "shell/core/private_profile.h"
#include "toolkit/types.h"

namespace quillon {

// Plain, fixed pitch, best appearance, character set 0, Roman, at the
// desktop's point size (10 when the desktop names none).
tk::FontDesc default_list_font();

// Line height (leading + ascent + descent) of the list font on `target`.
int list_font_line_height(tk::Win target);

// Makes `font` the list font and lays out every open index window for it.
void apply_list_font(const tk::FontDesc& font);

// The keys of velmor.ini's main section: written when the list font is not
// the starting one, else removed; read back over the starting font, each
// value held to what the Font menu can give.
void save_list_font(ProfileDocument& doc);
tk::FontDesc saved_list_font(const ProfileDocument& doc);

}  // namespace quillon
